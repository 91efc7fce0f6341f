// The core list operators (opcodes 3 to 9) and the rule for operators with no meaning.
#pragma once

#include <cstdint>

#include "veriz/allocator.h"
#include "veriz/node.h"

namespace veriz {

inline constexpr uint64_t kIfCost = 33;
inline constexpr uint64_t kConsCost = 50;
inline constexpr uint64_t kFirstCost = 30;
inline constexpr uint64_t kRestCost = 30;
inline constexpr uint64_t kListpCost = 19;
inline constexpr uint64_t kEqBaseCost = 117;
inline constexpr uint64_t kEqCostPerByte = 1;

// (i C A B): B when C is the empty atom, else A (any other atom, or any pair). Cost 33.
EvalResult op_if(Allocator& a, NodePtr args, uint64_t max_cost);
// (c F R): a new pair; "too many pairs" (nil) at the arena's pair limit. Cost 50.
EvalResult op_cons(Allocator& a, NodePtr args, uint64_t max_cost);
// (f X): the first of X; an atom fails "first of non-cons". Cost 30.
EvalResult op_first(Allocator& a, NodePtr args, uint64_t max_cost);
// (r X): the rest of X; an atom fails "rest of non-cons". Cost 30.
EvalResult op_rest(Allocator& a, NodePtr args, uint64_t max_cost);
// (l X): one for a pair, nil for an atom. Cost 19.
EvalResult op_listp(Allocator& a, NodePtr args, uint64_t max_cost);
// (x ...): always fails "kesp raise", pointing at the single atom argument, or else at the whole
// argument list.
EvalResult op_raise(Allocator& a, NodePtr args, uint64_t max_cost);
// (= A B): one when the two atoms' bytes are equal, else nil; a pair fails "= on list".
// Cost 117 + both lengths.
EvalResult op_eq(Allocator& a, NodePtr args, uint64_t max_cost);

// Cost classes of an operator with no meaning (the top two bits of its last byte).
inline constexpr uint64_t kUnknownClass0Cost = 1;
inline constexpr uint64_t kUnknownClass1Base = 99;
inline constexpr uint64_t kUnknownClass1PerArg = 320;
inline constexpr uint64_t kUnknownClass1PerByte = 3;
inline constexpr uint64_t kUnknownClass2Base = 92;
inline constexpr uint64_t kUnknownClass2PerArg = 885;
inline constexpr uint64_t kUnknownClass2PerByte = 6;
inline constexpr uint64_t kUnknownClass2SquareDivider = 128;
inline constexpr uint64_t kUnknownClass3Base = 142;
inline constexpr uint64_t kUnknownClass3PerArg = 135;
inline constexpr uint64_t kUnknownClass3PerByte = 3;

// An operator atom that names no operator: does nothing and yields nil, charging the cost of its
// class times the multiplier read from the atom's leading bytes (plus one). The empty atom and
// atoms starting FF FF fail "reserved operator"; atoms above 5 bytes, and charges of 2^32 or more
// (after the 64-bit wrapping product), fail "invalid operator". The base cost is compared with
// max_cost as the arguments are read and fails "cost exceeded" (node nil). Allocates nothing.
EvalResult op_unknown(Allocator& a, NodePtr op, NodePtr args, uint64_t max_cost);

}  // namespace veriz
