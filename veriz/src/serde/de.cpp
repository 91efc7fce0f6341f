// The plain reader: its values on a vector beside the shared walk's operation stack.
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
  IoResult<void> join(Allocator& allocator) {
    NodePtr rest = values_.back();
    values_.pop_back();
    NodePtr first = values_.back();
    auto pair = allocator.new_pair(first, rest);
    if (!pair.ok()) return zarn::Err(serde_detail::from_eval(std::move(pair).error()));
    values_.back() = *pair;
    return zarn::Ok{};
  }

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
