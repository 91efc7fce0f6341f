// The back-reference reader. Its value stack is a proper list inside the arena (most recent value
// first), so that a back-reference is an ordinary path into that list.
#include <utility>

#include "serde/read_node.h"
#include "veriz/serde.h"
#include "veriz/traverse_path.h"

namespace veriz {
namespace {

class ArenaListValues {
 public:
  static constexpr bool kBackReferences = true;

  IoResult<void> push(Allocator& allocator, NodePtr v) {
    auto cell = allocator.new_pair(v, stack_);
    if (!cell.ok()) return zarn::Err(serde_detail::from_eval(std::move(cell).error()));
    stack_ = *cell;
    return zarn::Ok{};
  }
  std::pair<NodePtr, NodePtr> pair_operands(const Allocator& allocator) {
    // stack = (right . (left . below))
    const NodeView top = allocator.node_view(stack_);
    const NodeView next = allocator.node_view(top.rest);
    stack_ = next.rest;
    return {next.first, top.first};
  }
  IoResult<void> replace_operands(Allocator& allocator, NodePtr pair) { return push(allocator, pair); }
  IoResult<void> back_reference(Allocator& allocator, ReadCursor& cursor) {
    if (cursor.remaining() == 0) return zarn::Err(IoError::unexpected_eof());
    uint8_t p = cursor.data[cursor.pos++];
    ZARN_TRY(path, read_atom_bytes(cursor, p));
    // The lookup's cost means nothing here; only where it leads.
    auto target = traverse_path(allocator, path, stack_);
    if (!target.ok()) return zarn::Err(serde_detail::from_eval(std::move(target).error()));
    return push(allocator, target->node);
  }

  NodePtr result(const Allocator& allocator) const {
    if (is_atom(stack_)) fatal("deserialize_node_backrefs: value stack is empty");
    return allocator.node_view(stack_).first;
  }

 private:
  NodePtr stack_ = kNil;
};

}  // namespace

IoResult<NodePtr> deserialize_node_backrefs(Allocator& allocator, std::span<const uint8_t> bytes) {
  ReadCursor cursor(bytes);
  ArenaListValues values;
  ZARN_CHECK(serde_detail::read_node(allocator, cursor, values));
  return values.result(allocator);
}

}  // namespace veriz
