#include "zarn/consensus/tree_hash_memo.h"

#include "veriz/serde/tree_hash_primitives.h"

namespace zarn::consensus {

namespace {

// Atoms this short take at most one compression block: cheaper to hash again than to look up.
constexpr uint32_t kMemoAtomsLongerThan = 55;

size_t pair_index(veriz::NodePtr node) { return static_cast<size_t>(node); }
size_t atom_index(veriz::NodePtr node) { return static_cast<size_t>(~node); }

}  // namespace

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
      remember(pair_slots_, pair_index(node), values_.back());
      continue;
    }
    const veriz::NodeView v = a.node_view(node);
    if (v.is_atom() && a.atom_len(node) <= kMemoAtomsLongerThan) {
      values_.push_back(veriz::tree_hash_atom(a.atom(node)));
      continue;
    }
    if (v.is_atom()) {
      if (const zarn::Digest32* known = lookup(atom_slots_, atom_index(node), hashes_)) {
        values_.push_back(*known);
      } else {
        values_.push_back(veriz::tree_hash_atom(a.atom(node)));
        remember(atom_slots_, atom_index(node), values_.back());
      }
      continue;
    }
    if (const zarn::Digest32* known = lookup(pair_slots_, pair_index(node), hashes_)) {
      values_.push_back(*known);
      continue;
    }
    ops_.emplace_back(node, true);
    ops_.emplace_back(v.rest, false);
    ops_.emplace_back(v.first, false);
  }
  return values_.back();
}

}  // namespace zarn::consensus
