#include "zarn/consensus/tree_hash_memo.h"

#include "veriz/serde/tree_hash_primitives.h"

namespace zarn::consensus {

namespace {

// Atoms this short take at most one compression block: cheaper to hash again than to look up.
constexpr uint32_t kMemoAtomsLongerThan = 55;

uint64_t node_key_hash(const HashIndex& index, veriz::NodePtr node) {
  const auto v = static_cast<uint32_t>(node);
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  return index.hash(std::span<const uint8_t>(b, 4));
}

}  // namespace

std::optional<uint32_t> TreeHashMemo::find(uint64_t h, veriz::NodePtr node) const {
  return index_.find(h, [&](uint32_t i) { return keys_[i] == node; });
}

zarn::Digest32 TreeHashMemo::hash(const veriz::Allocator& a, veriz::NodePtr root) {
  // (node, false) hashes node; (node, true) combines the two hashes on top into node's.
  ops_.clear();
  values_.clear();
  ops_.emplace_back(root, false);
  while (!ops_.empty()) {
    const auto [node, combine] = ops_.back();
    ops_.pop_back();
    if (combine) {
      const zarn::Digest32 rest = values_.back();
      values_.pop_back();
      values_.back() = veriz::tree_hash_pair(values_.back(), rest);
      index_.insert(node_key_hash(index_, node), static_cast<uint32_t>(keys_.size()));
      keys_.push_back(node);
      hashes_.push_back(values_.back());
      continue;
    }
    const veriz::NodeView v = a.node_view(node);
    if (v.is_atom() && a.atom_len(node) <= kMemoAtomsLongerThan) {
      values_.push_back(veriz::tree_hash_atom(a.atom(node)));
      continue;
    }
    const uint64_t h = node_key_hash(index_, node);
    if (const auto found = find(h, node)) {
      values_.push_back(hashes_[*found]);
      continue;
    }
    if (v.is_atom()) {
      values_.push_back(veriz::tree_hash_atom(a.atom(node)));
      index_.insert(h, static_cast<uint32_t>(keys_.size()));
      keys_.push_back(node);
      hashes_.push_back(values_.back());
      continue;
    }
    ops_.emplace_back(node, true);
    ops_.emplace_back(v.rest, false);
    ops_.emplace_back(v.first, false);
  }
  return values_.back();
}

}  // namespace zarn::consensus
