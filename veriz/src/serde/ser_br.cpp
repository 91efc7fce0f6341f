// The back-reference writer. It mirrors the reader's operation stack and, through
// ReadCacheLookup, its value stack, so every path it writes names, when read back, a value equal
// to the subtree it replaces.
#include <vector>

#include "veriz/serde.h"
#include "veriz/serde/object_cache.h"
#include "veriz/serde/read_cache_lookup.h"
#include "veriz/serde/write_atom.h"

namespace veriz {

IoResult<std::vector<uint8_t>> serialize_node_backrefs(const Allocator& allocator, NodePtr node) {
  enum class ReadOp : uint8_t { Parse, Cons };
  std::vector<uint8_t> out;
  std::vector<NodePtr> write_stack{node};
  std::vector<ReadOp> ops{ReadOp::Parse};
  ReadCacheLookup lookup;
  TreeHashCache hashes = make_tree_hash_cache();
  SerializedLengthCache lengths = make_serialized_length_cache();

  while (!write_stack.empty()) {
    NodePtr n = write_stack.back();
    write_stack.pop_back();
    if (ops.empty() || ops.back() != ReadOp::Parse) fatal("serialize_node_backrefs: expected a parse step");
    ops.pop_back();

    uint64_t length = lengths.get_or_compute(allocator, n);
    zarn::Digest32 hash = hashes.get_or_compute(allocator, n);
    if (auto path = lookup.find_shortest_path(hash, length)) {
      out.push_back(0xFE);
      ZARN_CHECK(write_atom(out, *path));
      lookup.push(hash);
    } else if (is_atom(n)) {
      ZARN_CHECK(write_atom(out, allocator.atom(n)));
      lookup.push(hash);
    } else {
      out.push_back(0xFF);
      NodeView v = allocator.node_view(n);
      write_stack.push_back(v.rest);
      write_stack.push_back(v.first);
      ops.push_back(ReadOp::Cons);
      ops.push_back(ReadOp::Parse);
      ops.push_back(ReadOp::Parse);
    }
    while (!ops.empty() && ops.back() == ReadOp::Cons) {
      ops.pop_back();
      lookup.pop_two_and_cons();
    }
  }
  return out;
}

}  // namespace veriz
