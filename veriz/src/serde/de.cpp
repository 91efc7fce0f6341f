// The plain reader: an explicit operation stack and value stack, never recursion.
#include <vector>

#include "veriz/serde.h"
#include "veriz/serde/parse_atom.h"

namespace veriz {
namespace {

enum class ReadOp : uint8_t { Parse, Cons };

// The stacks start small: their size follows the nesting the input actually holds.
constexpr size_t kInitialStack = 64;

}  // namespace

IoResult<NodePtr> deserialize_node(Allocator& allocator, std::span<const uint8_t> bytes) {
  ReadCursor cursor(bytes);
  std::vector<ReadOp> ops;
  std::vector<NodePtr> values;
  ops.reserve(kInitialStack);
  values.reserve(kInitialStack);
  ops.push_back(ReadOp::Parse);
  while (!ops.empty()) {
    ReadOp op = ops.back();
    ops.pop_back();
    if (op == ReadOp::Cons) {
      NodePtr rest = values.back();
      values.pop_back();
      NodePtr first = values.back();
      auto pair = allocator.new_pair(first, rest);
      if (!pair.ok()) return zarn::Err(IoError::other(std::move(pair).error().message));
      values.back() = *pair;
      continue;
    }
    if (cursor.remaining() == 0) return zarn::Err(IoError::unexpected_eof());
    uint8_t b = cursor.data[cursor.pos++];
    if (b == 0xFF) {
      ops.push_back(ReadOp::Cons);
      ops.push_back(ReadOp::Parse);
      ops.push_back(ReadOp::Parse);
    } else if (b == 0x01) {
      values.push_back(kOne);
    } else if (b == 0x80) {
      values.push_back(kNil);
    } else {
      ZARN_TRY(body, read_atom_bytes(cursor, b));
      auto atom = allocator.new_atom(body);
      if (!atom.ok()) return zarn::Err(IoError::other(std::move(atom).error().message));
      values.push_back(*atom);
    }
  }
  if (values.size() != 1) fatal("deserialize_node: value stack out of step");
  return values.back();
}

}  // namespace veriz
