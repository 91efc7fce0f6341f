// The back-reference reader. Its value stack is a proper list inside the arena (most recent value
// first), so that a back-reference is an ordinary path into that list.
#include <vector>

#include "veriz/serde.h"
#include "veriz/serde/parse_atom.h"
#include "veriz/traverse_path.h"

namespace veriz {
namespace {

enum class ReadOp : uint8_t { Parse, Cons };

IoError from_eval(EvalErr&& e) { return IoError::other(std::move(e.message)); }

}  // namespace

IoResult<NodePtr> deserialize_node_backrefs(Allocator& allocator, std::span<const uint8_t> bytes) {
  ReadCursor cursor(bytes);
  std::vector<ReadOp> ops;
  ops.reserve(64);
  ops.push_back(ReadOp::Parse);
  NodePtr stack = kNil;
  auto push = [&](NodePtr v) -> IoResult<void> {
    auto cell = allocator.new_pair(v, stack);
    if (!cell.ok()) return zarn::Err(from_eval(std::move(cell).error()));
    stack = *cell;
    return zarn::Ok{};
  };
  while (!ops.empty()) {
    ReadOp op = ops.back();
    ops.pop_back();
    if (op == ReadOp::Cons) {
      // stack = (right . (left . below))
      NodeView top = allocator.node_view(stack);
      NodeView next = allocator.node_view(top.rest);
      auto pair = allocator.new_pair(next.first, top.first);
      if (!pair.ok()) return zarn::Err(from_eval(std::move(pair).error()));
      stack = next.rest;
      ZARN_CHECK(push(*pair));
      continue;
    }
    if (cursor.remaining() == 0) return zarn::Err(IoError::unexpected_eof());
    uint8_t b = cursor.data[cursor.pos++];
    if (b == 0xFF) {
      ops.push_back(ReadOp::Cons);
      ops.push_back(ReadOp::Parse);
      ops.push_back(ReadOp::Parse);
    } else if (b == 0xFE) {
      if (cursor.remaining() == 0) return zarn::Err(IoError::unexpected_eof());
      uint8_t p = cursor.data[cursor.pos++];
      ZARN_TRY(path, read_atom_bytes(cursor, p));
      // The lookup's cost means nothing here; only where it leads.
      auto target = traverse_path(allocator, path, stack);
      if (!target.ok()) return zarn::Err(from_eval(std::move(target).error()));
      ZARN_CHECK(push(target->node));
    } else if (b == 0x01) {
      ZARN_CHECK(push(kOne));
    } else if (b == 0x80) {
      ZARN_CHECK(push(kNil));
    } else {
      ZARN_TRY(body, read_atom_bytes(cursor, b));
      auto atom = allocator.new_atom(body);
      if (!atom.ok()) return zarn::Err(from_eval(std::move(atom).error()));
      ZARN_CHECK(push(*atom));
    }
  }
  if (is_atom(stack)) fatal("deserialize_node_backrefs: value stack is empty");
  return allocator.node_view(stack).first;
}

}  // namespace veriz
