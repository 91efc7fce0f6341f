/*
 * Implements Python-callable functions that check their arguments, run a consensus routine on
 * native values and return new bytes or a bool. In each body parse_fastcall fills `in`, the checks
 * yield pointers or views into the caller's objects, and the result is copied out before the
 * locals go away. Those objects must therefore stay referenced until the native work is done. A
 * failing step sets a Python error and returns null, except that supports_fast_forward answers
 * False when the spend cannot be read or rebuilt.
 */
#include "module_functions.h"

#include <vector>

#include "protocol_core.h"
#include "function_args.h"
#include "veriz/serde.h"
#include "zarn/binding/args.h"
#include "zarn/consensus/compression/compressor.h"
#include "zarn/consensus/condition_opcodes.h"
#include "zarn/consensus/fast_forward.h"
#include "zarn/consensus/gen/run_block_generator.h"
#include "zarn/consensus/gen/solution_generator.h"
#include "zarn/consensus/merkle_set.h"

namespace zarn::py {
namespace {

// The bytes are copied, so the span may point into a local vector; an empty span gives b"".
PyObject* bytes_object(std::span<const uint8_t> b) {
  return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(b.data()), Py_ssize_t(b.size()));
}

consensus::CoinRecord coin_record(const Coin& c) {
  return consensus::CoinRecord{c.parent_coin_info.array(), c.puzzle_hash.array(), c.amount};
}

// Does no type check: the macros read the object's memory directly, so callers must pass
// PyBytes_Check first. The span is valid only while the object stays referenced.
std::span<const uint8_t> borrowed_bytes(PyObject* o) {
  return {reinterpret_cast<const uint8_t*>(PyBytes_AS_STRING(o)), size_t(PyBytes_GET_SIZE(o))};
}

using SolutionBuilder = veriz::IoResult<std::vector<uint8_t>> (*)(std::span<const consensus::SolutionSpend>);

// Every item is checked before anything is built; the items stay referenced until the end, so the borrowed bytes
// outlive the build even when `spends` is a generator.
template <SolutionBuilder Build>
PyObject* solution_generator_common(const char* fname, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const char* const params[] = {"spends"};
  // Not static like the specs of the other bodies, because the function name comes from a
  // parameter.
  const ArgSpec spec{nullptr, fname, params, 1};
  PyObject* in[1];
  if (!parse_fastcall(spec, args, nargs, kwnames, in)) return nullptr;
  Ref it = Ref::steal(PyObject_GetIter(in[0]));
  if (!it) return nullptr;
  std::vector<Ref> items;
  std::vector<consensus::SolutionSpend> spends;
  // PyIter_Next returns null both at the end and on an error, so the loop's exit alone does not
  // tell which happened; the PyErr_Occurred test after it does.
  while (PyObject* raw = PyIter_Next(it.get())) {
    Ref item = Ref::steal(raw);
    if (!PyTuple_Check(item.get())) {
      raise_type_mismatch(item.get(), "PyTuple");
      return nullptr;
    }
    // PyTuple_GetItem returns a borrowed reference, kept alive by the tuple, and raises IndexError
    // when the tuple is too short. Items past the third are ignored: (coin, puzzle, solution, x)
    // is read as its first three.
    PyObject* coin = PyTuple_GetItem(item.get(), 0);
    if (!coin) return nullptr;
    if (!PyClass<Coin>::check(coin)) {
      raise_type_mismatch(coin, "Coin");
      return nullptr;
    }
    PyObject* puzzle = PyTuple_GetItem(item.get(), 1);
    if (!puzzle) return nullptr;
    if (!PyBytes_Check(puzzle)) {
      raise_type_mismatch(puzzle, "PyBytes");
      return nullptr;
    }
    PyObject* solution = PyTuple_GetItem(item.get(), 2);
    if (!solution) return nullptr;
    if (!PyBytes_Check(solution)) {
      raise_type_mismatch(solution, "PyBytes");
      return nullptr;
    }
    spends.push_back({coin_record(PyClass<Coin>::value(coin)), borrowed_bytes(puzzle), borrowed_bytes(solution)});
    // Moving the Ref transfers the reference without moving the tuple, so the spans just stored
    // remain valid.
    items.push_back(std::move(item));
  }
  if (PyErr_Occurred()) return nullptr;
  auto out = Build(spends);
  if (!out.ok()) {
    raise_os_error(out.error().display());
    return nullptr;
  }
  return bytes_object(*out);
}

// Hands back the same pointer without taking a reference, so the caller must not release it. After
// this check PyClass<CoinSpend>::value may be used on it.
PyResult<PyObject*> coin_spend_argument(PyObject* o, const char* name) {
  if (!PyClass<CoinSpend>::check(o)) {
    raise_type_mismatch(o, "CoinSpend");
    add_argument_name(name);
    return failed();
  }
  return o;
}

PyResult<PyObject*> coin_argument(PyObject* o, const char* name) {
  if (!PyClass<Coin>::check(o)) {
    raise_type_mismatch(o, "Coin");
    add_argument_name(name);
    return failed();
  }
  return o;
}

}  // namespace

PyObject* solution_generator_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return solution_generator_common<&consensus::build_solution_generator>("solution_generator", args, nargs, kwnames);
}

PyObject* solution_generator_backrefs_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return solution_generator_common<&consensus::build_solution_generator_backrefs>("solution_generator_backrefs", args,
                                                                                  nargs, kwnames);
}

// A trial run of the fast-forward: wrong arguments still raise, but a spend that cannot be
// deserialized or rebuilt gives False.
PyObject* supports_fast_forward_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const char* const params[] = {"spend"};
  static const ArgSpec spec{nullptr, "supports_fast_forward", params, 1};
  PyObject* in[1];
  if (!parse_fastcall(spec, args, nargs, kwnames, in)) return nullptr;
  auto obj = coin_spend_argument(in[0], "spend");
  if (!obj.ok()) return nullptr;
  const CoinSpend& spend = PyClass<CoinSpend>::value(*obj);

  // Invents a consistent parent and child to move the spend onto. For a coin with puzzle hash P
  // and amount 1, new_parent is (default id, P, 1) and new_coin is (id of new_parent, P, 1), so
  // the child names its parent correctly and both keep the spend's puzzle hash and amount.
  Coin new_parent{Bytes32(), spend.coin.puzzle_hash, spend.coin.amount};
  Coin new_coin{new_parent.coin_id(), spend.coin.puzzle_hash, spend.coin.amount};

  veriz::Allocator a = consensus::make_allocator(consensus::LIMIT_HEAP);
  // Declared after `a`, so it is destroyed first, while the allocator still exists.
  veriz::RecycleOnExit recycle(a);
  auto puzzle = veriz::deserialize_node(a, spend.puzzle_reveal.get_bytes());
  if (!puzzle.ok()) Py_RETURN_FALSE;
  auto solution = veriz::deserialize_node(a, spend.solution.get_bytes());
  if (!solution.ok()) Py_RETURN_FALSE;
  auto r = consensus::build_fast_forward_solution(a, *puzzle, *solution, coin_record(spend.coin), coin_record(new_coin),
                                                  coin_record(new_parent));
  // Only success matters here; the rebuilt solution node is dropped with the allocator.
  return PyBool_FromLong(r.ok());
}

// Arguments are checked in signature order, so the first bad one is reported. Failures to read or
// write serialized programs become OSError, while a refused fast-forward becomes ValueError.
PyObject* fast_forward_singleton_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const char* const params[] = {"spend", "new_coin", "new_parent"};
  static const ArgSpec spec{nullptr, "fast_forward_singleton", params, 3};
  PyObject* in[3];
  if (!parse_fastcall(spec, args, nargs, kwnames, in)) return nullptr;
  auto spend_obj = coin_spend_argument(in[0], "spend");
  if (!spend_obj.ok()) return nullptr;
  auto new_coin_obj = coin_argument(in[1], "new_coin");
  if (!new_coin_obj.ok()) return nullptr;
  auto new_parent_obj = coin_argument(in[2], "new_parent");
  if (!new_parent_obj.ok()) return nullptr;
  const CoinSpend& spend = PyClass<CoinSpend>::value(*spend_obj);

  veriz::Allocator a = consensus::make_allocator(consensus::LIMIT_HEAP);
  veriz::RecycleOnExit recycle(a);
  auto puzzle = veriz::deserialize_node(a, spend.puzzle_reveal.get_bytes());
  if (!puzzle.ok()) {
    raise_os_error(puzzle.error().display());
    return nullptr;
  }
  auto solution = veriz::deserialize_node(a, spend.solution.get_bytes());
  if (!solution.ok()) {
    raise_os_error(solution.error().display());
    return nullptr;
  }
  // All three coins are passed as the same record type, so the compiler would not notice a swap:
  // the spent coin comes first, then the new coin, then its parent.
  auto r = consensus::build_fast_forward_solution(a, *puzzle, *solution, coin_record(spend.coin),
                                                  coin_record(PyClass<Coin>::value(*new_coin_obj)),
                                                  coin_record(PyClass<Coin>::value(*new_parent_obj)));
  if (!r.ok()) {
    raise_value_error(r.error().display());
    return nullptr;
  }
  // The result is a node inside `a`, so it has to be serialized before the function returns.
  auto out = veriz::serialize_node(a, *r);
  if (!out.ok()) {
    raise_os_error(out.error().display());
    return nullptr;
  }
  return bytes_object(*out);
}

PyObject* compute_merkle_set_root_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const char* const params[] = {"values"};
  static const ArgSpec spec{nullptr, "compute_merkle_set_root", params, 1};
  PyObject* in[1];
  if (!parse_fastcall(spec, args, nargs, kwnames, in)) return nullptr;
  // A str is itself a Python sequence, so it is turned away before the walk, with a TypeError
  // about the whole argument.
  if (PyUnicode_Check(in[0])) {
    raise(PyExc_TypeError, kStrToList);
    add_argument_name("values");
    return nullptr;
  }
  auto values = sequence_walk<consensus::Hash32>(in[0], [](PyObject* item) -> PyResult<consensus::Hash32> {
    // The type test comes first because PyBytes_GET_SIZE may only be used on a bytes object. A
    // wrong type and a wrong length give the same ValueError, which add_argument_name leaves
    // without a prefix.
    if (!PyBytes_Check(item) || PyBytes_GET_SIZE(item) != 32) return raise_value_error(kSliceToArray);
    consensus::Hash32 h;
    // Copies the hash, so the root calculation no longer depends on the Python items.
    std::memcpy(h.data(), PyBytes_AS_STRING(item), 32);
    return h;
  });
  if (!values.ok()) {
    add_argument_name("values");
    return nullptr;
  }
  const consensus::Hash32 root = consensus::calculate_merkle_set_root(*values);
  return bytes_object(root);
}

PyObject* create_compressed_generator_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const char* const params[] = {"input_program"};
  static const ArgSpec spec{nullptr, "create_compressed_generator", params, 1};
  PyObject* in[1];
  if (!parse_fastcall(spec, args, nargs, kwnames, in)) return nullptr;
  auto program = bytes_argument(in[0], "input_program");
  if (!program.ok()) return nullptr;
  // The program is a view of the caller's bytes object, not a copy; any failure to compress it is
  // reported as OSError.
  auto out = consensus::compress_generator(*program);
  if (!out.ok()) {
    raise_os_error(out.error().display());
    return nullptr;
  }
  return bytes_object(*out);
}

}  // namespace zarn::py
