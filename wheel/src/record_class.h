// What a unit of the module includes to make or nest record classes, in place of
// zarn/binding/streamable_class.h: the generated member set, and a declaration of every ClassDef
// the module specializes (ZARN_CLASSES_WITH_MEMBERS).
//
// A class whose ClassDef is specialized must be compiled with that ClassDef in every unit that
// uses it: a unit that took the default instead would compile the class without its own members,
// and the linker could keep that copy for the whole module. With every specialization declared
// here, a unit that nests such a class without the header that defines its ClassDef fails to
// compile (PyClass refuses a ClassDef that is declared and not defined), and the unit that makes a
// class's type checks that its ClassDef is in the list exactly when it is specialized
// (ZARN_INSTANTIATE_RECORD_CLASS).
#pragma once

#include <type_traits>

// The module builds with ZARN_REQUIRE_CLASS_DEFS, so streamable_class.h is reached only through here.
#define ZARN_CLASS_DEFS_DECLARED
#include "zarn/binding/streamable_class.h"

// clang-format off
// Every class whose ClassDef the module specializes, and the header that defines it.
#define ZARN_CLASSES_WITH_MEMBERS(X) \
  X(Coin)               /* coin.h */            \
  X(Program)            /* program.h */         \
  X(ClassgroupElement)  /* protocol_core.h */   \
  X(RewardChainBlock)   /* chain_classes.h */   \
  X(HeaderBlock)        /* block_classes.h */   \
  X(UnfinishedBlock)    /* block_classes.h */   \
  X(FullBlock)          /* block_classes.h */   \
  X(SubSlotData)        /* block_classes.h */
// clang-format on

namespace zarn {
#define ZARN_DECLARE_RECORD_TYPE(C) struct C;
ZARN_CLASSES_WITH_MEMBERS(ZARN_DECLARE_RECORD_TYPE)
#undef ZARN_DECLARE_RECORD_TYPE
}  // namespace zarn

namespace zarn::py {

#define ZARN_DECLARE_CLASS_DEF(C) template <> struct ClassDef<::zarn::C>;
ZARN_CLASSES_WITH_MEMBERS(ZARN_DECLARE_CLASS_DEF)
#undef ZARN_DECLARE_CLASS_DEF

template <typename T>
inline constexpr bool listed_with_members = false;
#define ZARN_LIST_WITH_MEMBERS(C) template <> inline constexpr bool listed_with_members<::zarn::C> = true;
ZARN_CLASSES_WITH_MEMBERS(ZARN_LIST_WITH_MEMBERS)
#undef ZARN_LIST_WITH_MEMBERS

}  // namespace zarn::py

// ZARN_INSTANTIATE_CLASS(C), in the unit that makes the type of class zarn::C, and the check that
// C's ClassDef is specialized exactly when ZARN_CLASSES_WITH_MEMBERS lists it.
#define ZARN_INSTANTIATE_RECORD_CLASS(C)                                                       \
  ZARN_INSTANTIATE_CLASS(C)                                                                    \
  static_assert(::zarn::py::has_generated_class_def<::zarn::C> != ::zarn::py::listed_with_members<::zarn::C>, \
                "ClassDef<" #C "> is specialized but not in ZARN_CLASSES_WITH_MEMBERS, or listed there but not specialized");
