// The generator functions return (None, SpendBundleConditions) or (error code, None); run_puzzle raises
// ValueError("ValidationError", code). All three run under the interpreter lock.
#include "run_generator.h"

#include <memory>
#include <span>
#include <vector>

#include "function_args.h"
#include "spend_bundle_conditions.h"
#include "zarn/binding/args.h"
#include "zarn/binding/buffer.h"
#include "zarn/consensus/gen/run_block_generator.h"
#include "zarn/platform/panic.h"

namespace zarn::py {
namespace {

using consensus::NodeSpendBundleConditions;
using consensus::ValidationResult;

// Turns a finished run into an owned SpendBundleConditions for Python. It calls value() unchecked,
// so callers test r.ok() first, and they call it while the arena a is still alive, before their
// RecycleOnExit runs.
PyObject* wrap_conditions(ValidationResult<NodeSpendBundleConditions>&& r, const veriz::Allocator& a) {
  return PyClass<SpendBundleConditions>::wrap(consensus::to_owned(std::move(r).value(), a));
}

using GeneratorRun = ValidationResult<NodeSpendBundleConditions> (*)(veriz::Allocator&, std::span<const uint8_t>,
                                                                     consensus::BlockRefs, uint64_t, uint32_t);

// Shared body of both block generator functions; fname only reaches the ArgSpec. The list type of
// block_refs is checked in parameter order, but its elements are read after max_cost and flags
// have converted, so a bad flags value is reported before a bad element.
template <GeneratorRun Plain, GeneratorRun Eligibility>
PyObject* generator_body(const char* fname, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const char* const params[] = {"program", "block_refs", "max_cost", "flags"};
  // Not static, unlike params, because it holds fname, a run-time argument.
  const ArgSpec spec{nullptr, fname, params, 4};
  PyObject* in[4];
  if (!parse_fastcall(spec, args, nargs, kwnames, in)) return nullptr;

  ByteView program;
  if (!program.acquire(in[0], "program").ok()) return nullptr;
  if (!PyList_Check(in[1])) {
    raise_type_mismatch(in[1], "PyList");
    add_argument_name("block_refs");
    return nullptr;
  }
  auto max_cost = int_argument<uint64_t>(in[2], "max_cost");
  if (!max_cost.ok()) return nullptr;
  auto flags = int_argument<uint32_t>(in[3], "flags");
  if (!flags.ok()) return nullptr;

  // The arena depends on the converted flags, so it is made only now. recycle is declared after a
  // and is therefore destroyed before it, on the early returns below as well.
  veriz::Allocator a = consensus::make_allocator(*flags);
  veriz::RecycleOnExit recycle(a);

  // Every view stays held until the run has finished: a later element's buffer request runs Python code, which could
  // otherwise resize an earlier bytearray under us.
  PyObject* list = in[1];
  // Only a hint for reserve. The loop reads the list's size again on each pass, because acquire
  // can run Python code that changes the list: if a list of 3 shrinks to 1 during the first
  // request, the loop ends after one element instead of reading past the end.
  const Py_ssize_t count = PyList_GET_SIZE(list);
  std::vector<std::unique_ptr<ByteView>> views;
  std::vector<Ref> owners;
  std::vector<std::span<const uint8_t>> refs;
  views.reserve(size_t(count));
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(list); ++i) {
    // The reference is taken before acquire, so the element survives even if its own buffer
    // request removes it from the list.
    Ref item = Ref::borrow(PyList_GET_ITEM(list, i));
    // An element without the buffer protocol gets the interpreter's own TypeError, unnamed.
    const char* name = PyObject_CheckBuffer(item.get()) ? "block_refs" : nullptr;
    // Held by pointer so that the ByteView keeps its address if views grows past the reserved
    // count.
    auto view = std::make_unique<ByteView>();
    if (!view->acquire(item.get(), name).ok()) return nullptr;
    if (!view->contiguous()) panic("block_refs buffers must be contiguous");
    refs.push_back(view->bytes());
    views.push_back(std::move(view));
    owners.push_back(std::move(item));
  }
  if (!program.contiguous()) panic("program buffer must be contiguous");

  const uint32_t f = *flags;
  // The ANALYZE_SPENDS bit alone picks the run; both take the same arguments, the whole flag word
  // included.
  auto r = (f & consensus::ANALYZE_SPENDS) ? Eligibility(a, program.bytes(), refs, *max_cost, f)
                                           : Plain(a, program.bytes(), refs, *max_cost, f);
  Ref code;
  Ref conditions;
  if (!r.ok()) {
    code = Ref::steal(PyLong_FromUnsignedLong(consensus::to_u32(r.error().code)));
    if (!code) return nullptr;
    conditions = Ref::borrow(Py_None);
  } else {
    conditions = Ref::steal(wrap_conditions(std::move(r), a));
    code = Ref::borrow(Py_None);
  }
  return PyTuple_Pack(2, code.get(), conditions.get());
}

}  // namespace

PyObject* run_block_generator_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return generator_body<&consensus::run_block_generator_core<consensus::NoOpVisitor>,
                        &consensus::run_block_generator_core<consensus::EligibilityVisitor>>("run_block_generator",
                                                                                             args, nargs, kwnames);
}

// Differs from run_block_generator only in the core it instantiates; argument handling, the choice
// by flags and the result tuple are generator_body's.
PyObject* run_block_generator2_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return generator_body<&consensus::run_block_generator2_core<consensus::NoOpVisitor>,
                        &consensus::run_block_generator2_core<consensus::EligibilityVisitor>>("run_block_generator2",
                                                                                              args, nargs, kwnames);
}

PyObject* run_puzzle_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const char* const params[] = {"puzzle", "solution", "parent_id", "amount", "max_cost", "flags"};
  static const ArgSpec spec{nullptr, "run_puzzle", params, 6};
  PyObject* in[6];
  if (!parse_fastcall(spec, args, nargs, kwnames, in)) return nullptr;
  auto puzzle = bytes_argument(in[0], "puzzle");
  if (!puzzle.ok()) return nullptr;
  auto solution = bytes_argument(in[1], "solution");
  if (!solution.ok()) return nullptr;
  auto parent_id = bytes_argument(in[2], "parent_id");
  if (!parent_id.ok()) return nullptr;
  auto amount = int_argument<uint64_t>(in[3], "amount");
  if (!amount.ok()) return nullptr;
  auto max_cost = int_argument<uint64_t>(in[4], "max_cost");
  if (!max_cost.ok()) return nullptr;
  auto flags = int_argument<uint32_t>(in[5], "flags");
  if (!flags.ok()) return nullptr;

  // The arena is made with LIMIT_HEAP whatever the caller passes; flags goes only to
  // run_and_parse_puzzle.
  veriz::Allocator a = consensus::make_allocator(consensus::LIMIT_HEAP);
  veriz::RecycleOnExit recycle(a);
  auto r = consensus::run_and_parse_puzzle(a, *puzzle, *solution, *parent_id, *amount, *max_cost, *flags);
  if (!r.ok()) {
    // The k format reads an unsigned long from the variable arguments, hence the cast. The tuple
    // becomes the exception's args, so Python finds the code in e.args[1].
    Ref exc_args =
        Ref::steal(Py_BuildValue("(sk)", "ValidationError", (unsigned long)consensus::to_u32(r.error().code)));
    if (!exc_args) return nullptr;
    PyErr_SetObject(PyExc_ValueError, exc_args.get());
    return nullptr;
  }
  return wrap_conditions(std::move(r), a);
}

}  // namespace zarn::py
