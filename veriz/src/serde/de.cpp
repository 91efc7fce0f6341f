// The plain reader: its values on a vector beside the shared walk's operation stack.
#include <utility>
#include <vector>

#include "serde/read_node.h"
#include "veriz/serde.h"

namespace veriz {
namespace {

class StackValues {
 public:
  static constexpr bool kBackReferences = false;

  StackValues() { values_.reserve(serde_detail::kInitialReadStack); }

  void push(Allocator&, NodePtr v) { values_.push_back(v); }
  // The pair takes the first operand's slot.
  std::pair<NodePtr, NodePtr> pair_operands(const Allocator&) {
    const NodePtr rest = values_.back();
    values_.pop_back();
    return {values_.back(), rest};
  }
  void replace_operands(Allocator&, NodePtr pair) { values_.back() = pair; }

  NodePtr result() const {
    if (values_.size() != 1) fatal("deserialize_node: value stack out of step");
    return values_.back();
  }

 private:
  std::vector<NodePtr> values_;
};

}  // namespace

IoResult<NodePtr> deserialize_node(Allocator& allocator, std::span<const uint8_t> bytes) {
  ReadCursor cursor(bytes);
  StackValues values;
  ZARN_CHECK(serde_detail::read_node(allocator, cursor, values));
  return values.result();
}

}  // namespace veriz
