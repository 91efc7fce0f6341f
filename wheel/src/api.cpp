// The module entry PyInit_zarnext and the module body.
//
// The body adds, in this fixed order (it is the order of `__all__`), every function, constant
// and class of the module. Functions are builtin functions owned by the module (so
// `__module__` is "zarnext"), fast call with keywords, each doc its text signature only.
#include <atomic>
#include <cstdint>

#include "bls_classes.h"
#include "module_functions.h"
#include "protocol_classes.h"
#include "run_generator.h"
#include "run_program.h"
#include "spend_bundle_conditions.h"
#include "veriz/zarn_dialect.h"
#include "zarn/binding/boundary.h"
#include "zarn/binding/module.h"
#include "zarn/consensus/condition_opcodes.h"
#include "zarn/consensus/gen/conditions.h"

// Builds the Python extension module zarnext when the interpreter loads it. PyInit_zarnext guards
// the C boundary, init_body creates the module object and admits one initialisation per process,
// and populate_module then fills it. Each function is described by a static PyMethodDef, which
// make_function binds to the module. The helpers return results instead of throwing, and the first
// failure ends the work with a null module.
ZARN_INSTANTIATE_RECORD_CLASS(Spend)
ZARN_INSTANTIATE_RECORD_CLASS(SpendBundleConditions)

namespace zarn::py {
namespace {

// The slots entry is null, which PyModule_Create2 requires: this is single-phase initialisation,
// where the init function returns a finished module. Size 0 means no per-module state.
PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "zarnext",  // m_name
    "",         // m_doc
    0,          // m_size
    nullptr,    // m_methods: every name is added by the body
    nullptr, nullptr, nullptr, nullptr,
};

// Process-wide and not reset anywhere, so it outlives the module object and also covers a second
// interpreter in the same process.
std::atomic<bool> initialised{false};

// The flags fix the C signature the interpreter calls with: self, an argument array, a count and
// the keyword names. They must match what fastcall produces, because the cast to PyCFunction hides
// a mismatch from the compiler.
constexpr int kFunctionFlags = METH_FASTCALL | METH_KEYWORDS;

// The name selects the handler by token pasting and also starts the doc string. For tree_hash the
// handler is tree_hash_body and the doc is "tree_hash(blob)\n--\n\n", from which Python takes
// "(blob)" as the text signature and leaves an empty doc. The signature reaches only the doc, so
// it must be kept in step with the handler by hand.
#define ZARN_FUNCTION(name, signature) \
  PyMethodDef { #name, as_cfunction(&fastcall <&name##_body>), kFunctionFlags, #name signature "\n--\n\n" }

// These definitions need static storage, since a builtin function object keeps a pointer to its
// PyMethodDef and does not copy it.
PyMethodDef run_block_generator_def = ZARN_FUNCTION(run_block_generator, "(program, block_refs, max_cost, flags)");
PyMethodDef run_block_generator2_def = ZARN_FUNCTION(run_block_generator2, "(program, block_refs, max_cost, flags)");
PyMethodDef run_puzzle_def = ZARN_FUNCTION(run_puzzle, "(puzzle, solution, parent_id, amount, max_cost, flags)");
PyMethodDef solution_generator_def = ZARN_FUNCTION(solution_generator, "(spends)");
PyMethodDef solution_generator_backrefs_def = ZARN_FUNCTION(solution_generator_backrefs, "(spends)");
PyMethodDef supports_fast_forward_def = ZARN_FUNCTION(supports_fast_forward, "(spend)");
PyMethodDef fast_forward_singleton_def = ZARN_FUNCTION(fast_forward_singleton, "(spend, new_coin, new_parent)");
PyMethodDef run_zarn_program_def = ZARN_FUNCTION(run_zarn_program, "(program, args, max_cost, flags)");
PyMethodDef serialized_length_def = ZARN_FUNCTION(serialized_length, "(program)");
PyMethodDef compute_merkle_set_root_def = ZARN_FUNCTION(compute_merkle_set_root, "(values)");
PyMethodDef tree_hash_def = ZARN_FUNCTION(tree_hash, "(blob)");
PyMethodDef get_puzzle_and_solution_for_coin_def = ZARN_FUNCTION(
    get_puzzle_and_solution_for_coin, "(program, args, max_cost, find_parent, find_amount, find_ph, flags)");
// Used by add_compression; populate_module does not add it to the top level itself.
PyMethodDef create_compressed_generator_def = ZARN_FUNCTION(create_compressed_generator, "(input_program)");

#undef ZARN_FUNCTION

// A builtin function owned by `owner` (its __self__), with __module__ "zarnext".
PyResult<Ref> make_function(PyMethodDef& def, PyObject* owner) {
  Ref module_name = Ref::steal(PyUnicode_FromString("zarnext"));
  if (!module_name) return failed();
  // The new function takes its own references to owner and module_name, so dropping the local Ref
  // afterwards is fine.
  return checked(PyCFunction_NewEx(&def, owner, module_name.get()));
}

PyResult<void> add_function(PyObject* m, PyMethodDef& def) {
  ZARN_TRY(f, make_function(def, m));
  return add_to_module(m, def.ml_name, f.get());
}

PyResult<void> add_constant(PyObject* m, const char* name, uint32_t value) {
  ZARN_TRY(v, checked(PyLong_FromUnsignedLong(value)));
  return add_to_module(m, name, v.get());
}

// The function lives in the submodule, but its owner is the outer module m, so its __self__ is
// zarnext and its __module__ matches the other functions. PyModule_New does not enter the
// submodule in sys.modules; it is reached as an attribute of m.
PyResult<void> add_compression(PyObject* m) {
  ZARN_TRY(sub, checked(PyModule_New("compression")));
  ZARN_TRY(f, make_function(create_compressed_generator_def, m));
  ZARN_CHECK(add_to_module(sub.get(), create_compressed_generator_def.ml_name, f.get()));
  return add_to_module(m, "compression", sub.get());
}

// Stops at the first entry that fails, leaving m partly filled; init_body then drops it. Moving a
// line changes the order of the public name list.
PyResult<void> populate_module(PyObject* m) {
  using namespace zarn::consensus;
  using veriz::KespFlags;

  ZARN_CHECK(add_function(m, run_block_generator_def));
  ZARN_CHECK(add_function(m, run_block_generator2_def));
  ZARN_CHECK(add_function(m, run_puzzle_def));
  ZARN_CHECK(add_function(m, solution_generator_def));
  ZARN_CHECK(add_function(m, solution_generator_backrefs_def));
  ZARN_CHECK(add_function(m, supports_fast_forward_def));
  ZARN_CHECK(add_function(m, fast_forward_singleton_def));

  ZARN_CHECK(add_class<SpendBundleConditions>(m));
  ZARN_CHECK(add_constant(m, "ELIGIBLE_FOR_DEDUP", ELIGIBLE_FOR_DEDUP));
  ZARN_CHECK(add_constant(m, "ELIGIBLE_FOR_FF", ELIGIBLE_FOR_FF));
  ZARN_CHECK(add_class<Spend>(m));

  ZARN_CHECK(add_constant(m, "COND_ARGS_NIL", COND_ARGS_NIL));
  ZARN_CHECK(add_constant(m, "NO_UNKNOWN_CONDS", NO_UNKNOWN_CONDS));
  ZARN_CHECK(add_constant(m, "STRICT_ARGS_COUNT", STRICT_ARGS_COUNT));
  ZARN_CHECK(add_constant(m, "LIMIT_ANNOUNCES", LIMIT_ANNOUNCES));
  ZARN_CHECK(add_constant(m, "AGG_SIG_ARGS", AGG_SIG_ARGS));
  ZARN_CHECK(add_constant(m, "ENABLE_FIXED_DIV", KespFlags::ENABLE_FIXED_DIV));
  ZARN_CHECK(add_constant(m, "ENABLE_SOFTFORK_CONDITION", ENABLE_SOFTFORK_CONDITION));
  ZARN_CHECK(add_constant(m, "NO_RELATIVE_CONDITIONS_ON_EPHEMERAL", NO_RELATIVE_CONDITIONS_ON_EPHEMERAL));
  ZARN_CHECK(add_constant(m, "MEMPOOL_MODE", MEMPOOL_MODE));
  ZARN_CHECK(add_constant(m, "LIMIT_OBJECTS", KespFlags::LIMIT_OBJECTS));
  ZARN_CHECK(add_constant(m, "ALLOW_BACKREFS", ALLOW_BACKREFS));
  ZARN_CHECK(add_constant(m, "ANALYZE_SPENDS", ANALYZE_SPENDS));

  // The protocol classes, in their order.
#define ZARN_ADD_PROTOCOL_CLASS(C) ZARN_CHECK(add_class_##C(m));
  // The list macro applies the helper to its entries, so an entry X becomes a checked call of
  // add_class_X(m), and a function of that name has to be declared.
  ZARN_PROTOCOL_CLASSES(ZARN_ADD_PROTOCOL_CLASS)
#undef ZARN_ADD_PROTOCOL_CLASS

  ZARN_CHECK(add_function(m, run_zarn_program_def));

  ZARN_CHECK(add_constant(m, "NO_UNKNOWN_OPS", KespFlags::NO_UNKNOWN_OPS));
  ZARN_CHECK(add_constant(m, "LIMIT_HEAP", KespFlags::LIMIT_HEAP));
  ZARN_CHECK(add_constant(m, "ENABLE_BLS_OPS", KespFlags::ENABLE_BLS_OPS));
  ZARN_CHECK(add_constant(m, "ENABLE_SECP_OPS", KespFlags::ENABLE_SECP_OPS));
  ZARN_CHECK(add_constant(m, "ENABLE_BLS_OPS_OUTSIDE_GUARD", KespFlags::ENABLE_BLS_OPS_OUTSIDE_GUARD));
  ZARN_CHECK(add_constant(m, "LIMIT_OBJECTS", KespFlags::LIMIT_OBJECTS));

  ZARN_CHECK(add_function(m, serialized_length_def));
  ZARN_CHECK(add_function(m, compute_merkle_set_root_def));
  ZARN_CHECK(add_function(m, tree_hash_def));
  ZARN_CHECK(add_function(m, get_puzzle_and_solution_for_coin_def));

  // Tested as a plain condition, so its failure is turned into the result type here.
  if (!add_bls_classes(m)) return failed();

  return add_compression(m);
}

PyObject* init_body() {
  Ref m = Ref::steal(PyModule_Create2(&module_def, PYTHON_API_VERSION));
  if (!m) {
    // A null return from a module init function must come with an exception set, so one is
    // supplied if creation left none.
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
    return nullptr;
  }
  // The exchange reads and sets the flag in one step, so of two racing calls just one goes on. It
  // comes after module creation, so a failed creation does not use up the single chance, while a
  // failure in populate_module does: the next call gets the ImportError.
  if (initialised.exchange(true)) {
    PyErr_SetString(PyExc_ImportError, "zarnext may only be initialized once per interpreter process");
    return nullptr;
  }
  if (!populate_module(m.get()).ok()) return nullptr;
  // Hands the only owned reference to the interpreter; on the earlier returns Ref drops the module
  // instead.
  return m.release();
}

}  // namespace
}  // namespace zarn::py

PyMODINIT_FUNC PyInit_zarnext() {
  // The caller is C code, which a C++ exception must not unwind through, so it is converted to a
  // Python exception here.
  try {
    return zarn::py::init_body();
  } catch (...) {
    zarn::py::raise_from_current_exception();
    return nullptr;
  }
}
