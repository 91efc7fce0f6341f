/*
 * Runs, measures and hashes serialized programs passed in from Python, and finds one coin's puzzle
 * and solution in a generator's output. The two functions that run a program share one path:
 * convert the arguments, read both inputs into one arena, run without the interpreter lock, then
 * build the Python result or exception with the lock held again. Node pointers have meaning only
 * together with the arena they were made in, so each function keeps that arena alive until its
 * nodes are serialized or handed on. The other two functions work straight from the caller's
 * buffer and make no arena here.
 */
#include "run_program.h"

#include <array>
#include <cstring>
#include <optional>
#include <utility>
#include <variant>

#include "adapt_response.h"
#include "function_args.h"
#include "lazy_node.h"
#include "veriz/copy_tree.h"
#include "veriz/run_program.h"
#include "veriz/serde.h"
#include "veriz/zarn_dialect.h"
#include "zarn/binding/args.h"
#include "zarn/binding/buffer.h"
#include "zarn/consensus/condition_opcodes.h"
#include "zarn/consensus/gen/run_block_generator.h"
#include "zarn/consensus/get_puzzle_and_solution.h"
#include "zarn/platform/panic.h"

namespace zarn::py {
namespace {

// ALLOW_BACKREFS picks the reader. Callers pass the same flags for the program and its arguments,
// so both inputs are read in the same format.
veriz::IoResult<veriz::NodePtr> read_program(veriz::Allocator& a, std::span<const uint8_t> bytes, uint32_t flags) {
  if (flags & consensus::ALLOW_BACKREFS) return veriz::deserialize_node_backrefs(a, bytes);
  return veriz::deserialize_node(a, bytes);
}

// Copies the bytes into a new Python object, so the source may go away afterwards. Returns null
// with the exception set if the allocation fails.
PyObject* bytes_object(std::span<const uint8_t> b) {
  return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(b.data()), Py_ssize_t(b.size()));
}

}  // namespace

PyObject* run_zarn_program_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const char* const params[] = {"program", "args", "max_cost", "flags"};
  static const ArgSpec spec{nullptr, "run_zarn_program", params, 4};
  PyObject* in[4];
  if (!parse_fastcall(spec, args, nargs, kwnames, in)) return nullptr;
  auto program = bytes_argument(in[0], "program");
  if (!program.ok()) return nullptr;
  auto env = bytes_argument(in[1], "args");
  if (!env.ok()) return nullptr;
  auto max_cost = int_argument<uint64_t>(in[2], "max_cost");
  if (!max_cost.ok()) return nullptr;
  auto flags = int_argument<uint32_t>(in[3], "flags");
  if (!flags.ok()) return nullptr;

  // Here the caller's flags also shape the arena, while get_puzzle_and_solution_for_coin makes its
  // own with LIMIT_HEAP.
  veriz::Allocator a = consensus::make_allocator(*flags);
  veriz::RecycleOnExit recycle(a);
  auto program_node = read_program(a, *program, *flags);
  if (!program_node.ok()) {
    raise_os_error(program_node.error().display());
    return nullptr;
  }
  auto env_node = read_program(a, *env, *flags);
  if (!env_node.ok()) {
    raise_os_error(env_node.error().display());
    return nullptr;
  }

  // Declared outside the unlocked block because the error, cost and node are read after the lock
  // is back.
  std::optional<veriz::EvalResult> result;
  // The value moves to an arena of its own, so that the run's arena, mostly nodes the run made on
  // the way, is recycled. A value too large for that keeps the run's arena instead.
  std::optional<std::pair<veriz::Allocator, veriz::NodePtr>> copied;
  {
    // Both inputs are already nodes in the arena, so nothing in this block reads the Python bytes
    // objects.
    WithoutInterpreterLock unlocked;
    const veriz::ZarnDialect dialect(*flags);
    result.emplace(veriz::run_program(a, dialect, *program_node, *env_node, *max_cost));
    // copied stays empty when the run failed or copy_tree gave nothing within its budget; the
    // choice of arena below rests on that.
    if (result->ok()) copied = veriz::copy_tree(a, result->value().node, veriz::copy_budget_for(a));
  }
  if (!result->ok()) {
    adapt_response(a, result->error());
    return nullptr;
  }
  const uint64_t cost = result->value().cost;
  Ref py_cost = Ref::steal(PyLong_FromUnsignedLongLong(cost));
  if (!py_cost) return nullptr;
  // Each node must travel with its own arena: copied->second with copied->first, or the run's node
  // with a. In the second case a is moved from, so no node may be read through it afterwards.
  Ref lazy = Ref::steal(copied ? lazy_node_to_python(SharedArena::adopt(std::move(copied->first)), copied->second)
                               : lazy_node_to_python(SharedArena::adopt(std::move(a)), result->value().node));
  return PyTuple_Pack(2, py_cost.get(), lazy.get());
}

PyObject* serialized_length_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const char* const params[] = {"program"};
  static const ArgSpec spec{nullptr, "serialized_length", params, 1};
  PyObject* in[1];
  if (!parse_fastcall(spec, args, nargs, kwnames, in)) return nullptr;
  ByteView program;
  if (!program.acquire(in[0], "program").ok()) return nullptr;
  // A buffer with gaps, such as a memoryview sliced with a step of 2, has no single span to
  // measure, so it panics instead of raising an ordinary argument error.
  if (!program.contiguous()) panic("program must be contiguous");
  auto len = veriz::measure_serialized_length(program.bytes());
  if (!len.ok()) {
    raise_os_error(len.error().display());
    return nullptr;
  }
  return PyLong_FromUnsignedLongLong(*len);
}

// Takes no flags, so unlike the functions that go through read_program it gives the caller no
// choice of input format.
PyObject* tree_hash_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const char* const params[] = {"blob"};
  static const ArgSpec spec{nullptr, "tree_hash", params, 1};
  PyObject* in[1];
  if (!parse_fastcall(spec, args, nargs, kwnames, in)) return nullptr;
  ByteView blob;
  if (!blob.acquire(in[0], "blob").ok()) return nullptr;
  if (!blob.contiguous()) panic("tree_hash() must be called with a contiguous buffer");
  auto digest = veriz::tree_hash_from_bytes(blob.bytes());
  if (!digest.ok()) {
    raise_os_error(digest.error().display());
    return nullptr;
  }
  return bytes_object(std::span<const uint8_t>(digest->data(), digest->size()));
}

PyObject* get_puzzle_and_solution_for_coin_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const char* const params[] = {"program", "args", "max_cost", "find_parent", "find_amount", "find_ph", "flags"};
  static const ArgSpec spec{nullptr, "get_puzzle_and_solution_for_coin", params, 7};
  PyObject* in[7];
  if (!parse_fastcall(spec, args, nargs, kwnames, in)) return nullptr;
  ByteView program;
  if (!program.acquire(in[0], "program").ok()) return nullptr;
  ByteView env;
  if (!env.acquire(in[1], "args").ok()) return nullptr;
  auto max_cost = int_argument<uint64_t>(in[2], "max_cost");
  if (!max_cost.ok()) return nullptr;
  auto find_parent = bytes32_argument(in[3], "find_parent");
  if (!find_parent.ok()) return nullptr;
  auto find_amount = int_argument<uint64_t>(in[4], "find_amount");
  if (!find_amount.ok()) return nullptr;
  auto find_ph = bytes32_argument(in[5], "find_ph");
  if (!find_ph.ok()) return nullptr;
  auto flags = int_argument<uint32_t>(in[6], "flags");
  if (!flags.ok()) return nullptr;

  // flags affects only the reading of the inputs and the dialect here, not the arena.
  veriz::Allocator a = consensus::make_allocator(consensus::LIMIT_HEAP);
  veriz::RecycleOnExit recycle(a);
  // Checked after all seven arguments have converted, so a bad later argument is reported before a
  // buffer with gaps.
  if (!program.contiguous()) panic("program must be contiguous");
  if (!env.contiguous()) panic("args must be contiguous");
  auto program_node = read_program(a, program.bytes(), *flags);
  if (!program_node.ok()) {
    raise_os_error(program_node.error().display());
    return nullptr;
  }
  auto env_node = read_program(a, env.bytes(), *flags);
  if (!env_node.ok()) {
    raise_os_error(env_node.error().display());
    return nullptr;
  }

  // Copies of the 32-byte arguments: nothing of a Python object is read without the lock.
  std::array<uint8_t, 32> parent{};
  std::array<uint8_t, 32> puzzle_hash{};
  // The copy length is fixed, so it relies on bytes32_argument to yield 32 bytes.
  std::memcpy(parent.data(), find_parent->data(), 32);
  std::memcpy(puzzle_hash.data(), find_ph->data(), 32);
  const uint64_t amount = *find_amount;

  // Starts out holding a default pair, which is never read as a result: each path through the
  // block below assigns either the found pair or an error.
  std::variant<std::pair<veriz::NodePtr, veriz::NodePtr>, veriz::EvalErr> outcome;
  {
    WithoutInterpreterLock unlocked;
    const veriz::ZarnDialect dialect(*flags);
    auto run = veriz::run_program(a, dialect, *program_node, *env_node, *max_cost);
    if (!run.ok()) {
      outcome = run.error();
    } else {
      // Searches the value the generator returned; the run's cost is dropped. A failed search
      // becomes an EvalErr that keeps the search's node but has a fixed text, so one
      // adapt_response call serves both kinds of failure.
      auto found = consensus::find_coin_puzzle_and_solution(a, run.value().node, parent, amount, puzzle_hash);
      if (found.ok())
        outcome = found.value();
      else
        outcome = veriz::EvalErr(found.error().node, "coin not found");
    }
  }
  if (auto* err = std::get_if<veriz::EvalErr>(&outcome)) {
    adapt_response(a, *err);
    return nullptr;
  }
  // With no error held, the variant must hold the pair. Both nodes live in a, so they are
  // serialized before the function returns and recycle runs.
  const auto [puzzle, solution] = std::get<0>(outcome);
  auto puzzle_bytes = veriz::serialize_node(a, puzzle);
  if (!puzzle_bytes.ok()) {
    raise_os_error(puzzle_bytes.error().display());
    return nullptr;
  }
  auto solution_bytes = veriz::serialize_node(a, solution);
  if (!solution_bytes.ok()) {
    raise_os_error(solution_bytes.error().display());
    return nullptr;
  }
  Ref p = Ref::steal(bytes_object(*puzzle_bytes));
  if (!p) return nullptr;
  Ref s = Ref::steal(bytes_object(*solution_bytes));
  if (!s) return nullptr;
  // PyTuple_Pack takes its own references, so p and s still release theirs on return.
  return PyTuple_Pack(2, p.get(), s.get());
}

}  // namespace zarn::py
