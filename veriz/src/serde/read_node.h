// The walk both node readers share: an explicit operation stack, never recursion, so that deep
// nesting in the input grows a vector on the heap instead of the call stack.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "veriz/allocator.h"
#include "veriz/serde.h"
#include "veriz/serde/parse_atom.h"

namespace veriz::serde_detail {

// The stacks start small: their size follows the nesting the input actually holds.
inline constexpr size_t kInitialReadStack = 64;

// Out of line: it is an error path, and inlined it would crowd the readers' loops.
[[gnu::noinline]] inline IoError from_eval(EvalErr&& e) { return IoError::other(std::move(e.message)); }

// A step of `values` that cannot fail returns void; one that can, an IoResult checked here.
#define ZARN_READ_STEP(call)                        \
  do {                                              \
    if constexpr (std::is_void_v<decltype(call)>) { \
      call;                                         \
    } else {                                        \
      ZARN_CHECK(call);                             \
    }                                               \
  } while (0)

// Reads one node from `cursor`. `values` keeps what has been read, the reader's own way:
//   push(Allocator&, NodePtr)              a value read;
//   pair_operands(const Allocator&)        the last two values, as (first, rest) of their pair;
//   replace_operands(Allocator&, NodePtr)  puts that pair in their place;
//   kBackReferences                        whether FE starts a back-reference, read by
//   back_reference(Allocator&, ReadCursor&) from the cursor after the FE.
// On success the node read is the last value pushed.
template <typename Values>
IoResult<void> read_node(Allocator& allocator, ReadCursor& cursor, Values& values) {
  enum class ReadOp : uint8_t { Parse, Cons };
  std::vector<ReadOp> ops;
  ops.reserve(kInitialReadStack);
  ops.push_back(ReadOp::Parse);
  while (!ops.empty()) {
    const ReadOp op = ops.back();
    ops.pop_back();
    if (op == ReadOp::Cons) {
      const auto [first, rest] = values.pair_operands(allocator);
      auto pair = allocator.new_pair(first, rest);
      if (!pair.ok()) return zarn::Err(from_eval(std::move(pair).error()));
      ZARN_READ_STEP(values.replace_operands(allocator, *pair));
      continue;
    }
    if (cursor.remaining() == 0) return zarn::Err(IoError::unexpected_eof());
    const uint8_t b = cursor.data[cursor.pos++];
    if (b == 0xFF) {
      ops.push_back(ReadOp::Cons);
      ops.push_back(ReadOp::Parse);
      ops.push_back(ReadOp::Parse);
      continue;
    }
    if constexpr (Values::kBackReferences) {
      if (b == 0xFE) {
        ZARN_CHECK(values.back_reference(allocator, cursor));
        continue;
      }
    }
    NodePtr v;
    if (b == 0x01) {
      v = kOne;
    } else if (b == 0x80) {
      v = kNil;
    } else {
      ZARN_TRY(body, read_atom_bytes(cursor, b));
      auto atom = allocator.new_atom(body);
      if (!atom.ok()) return zarn::Err(from_eval(std::move(atom).error()));
      v = *atom;
    }
    ZARN_READ_STEP(values.push(allocator, v));
  }
  return zarn::Ok{};
}

#undef ZARN_READ_STEP

}  // namespace veriz::serde_detail
