#include "zarn/consensus/tree_hash_memo.h"

#include "veriz/serde/tree_hash_primitives.h"

namespace zarn::consensus {

namespace {

// Atoms this short take at most one compression block: cheaper to hash again than to look up.
constexpr uint32_t kMemoAtomsLongerThan = 55;

// Puzzles are mostly made of nil and one-byte atoms (operators, small numbers, paths), so their
// hashes are looked up in a table filled once rather than hashed at every occurrence.
struct ShortAtomHashes {
  zarn::Digest32 one_byte[256];
  ShortAtomHashes() {
    for (unsigned b = 0; b < 256; ++b) {
      const uint8_t byte = static_cast<uint8_t>(b);
      one_byte[b] = veriz::tree_hash_atom(std::span<const uint8_t>(&byte, 1));
    }
  }
};

const ShortAtomHashes& short_atom_hashes() {
  static const ShortAtomHashes table;
  return table;
}

size_t pair_index(veriz::NodePtr node) { return static_cast<size_t>(node); }
size_t atom_index(veriz::NodePtr node) { return static_cast<size_t>(~node); }

// A stack entry is one 64-bit word (the handle, shifted, and a combine bit), written and read
// whole so that popping it does not wait on two narrower stores.
uint64_t visit_op(veriz::NodePtr node) { return uint64_t(static_cast<uint32_t>(node)) << 1; }
uint64_t combine_op(veriz::NodePtr node) { return visit_op(node) | 1; }
veriz::NodePtr op_node(uint64_t op) { return static_cast<veriz::NodePtr>(static_cast<uint32_t>(op >> 1)); }

}  // namespace

TreeHashMemo::TreeHashMemo() = default;
TreeHashMemo::~TreeHashMemo() = default;

zarn::Digest32 TreeHashMemo::hash(const veriz::Allocator& a, veriz::NodePtr root) {
  const ShortAtomHashes& short_atoms = short_atom_hashes();
  // Every pair of the arena has a slot, so remembering a pair never grows the table one by one.
  pair_slots_.ensure(a.pair_count());
  ops_.clear();
  values_.clear();
  // Messages are hashed two at a time (tree_hash_primitives.h); a held one's hash goes to its
  // slot of values_, and is remembered when it is a pair's.
  constexpr uint32_t kNoPair = ~uint32_t(0);
  veriz::TreeHashPairer pairer([&](veriz::TreeHashDest d, const zarn::Digest32& h) {
    values_[d.slot] = h;
    if (d.extra != kNoPair) remember(pair_slots_, d.extra, h);
  });
  ops_.push_back(visit_op(root));
  while (!ops_.empty()) {
    const uint64_t op = ops_.back();
    ops_.pop_back();
    veriz::NodePtr node = op_node(op);
    if (op & 1) {
      // Both children's hashes are on top (the rest's above the first's): combine them into this
      // pair's, in the first's slot.
      const uint32_t first_slot = static_cast<uint32_t>(values_.size() - 2);
      if (pairer.holding() && pairer.held().slot >= first_slot) pairer.flush();
      veriz::tree_hash_pair_message(pairer.next(), values_[first_slot], values_[first_slot + 1]);
      values_.pop_back();
      pairer.submit({first_slot, static_cast<uint32_t>(pair_index(node))});
      continue;
    }
    // Down the first children, leaving each pair's rest and combine step for later.
    for (;;) {
      const veriz::NodeView v = a.node_view(node);
      if (v.is_atom()) {
        const std::span<const uint8_t> bytes = a.atom(node);
        if (bytes.size() <= 1) {
          values_.push_back(bytes.empty() ? veriz::kNilTreeHash : short_atoms.one_byte[bytes[0]]);
        } else if (bytes.size() <= kMemoAtomsLongerThan) {
          veriz::tree_hash_atom_message(pairer.next(), bytes);
          values_.emplace_back();
          pairer.submit({static_cast<uint32_t>(values_.size() - 1), kNoPair});
        } else if (const zarn::Digest32* known = lookup_atom(atom_index(node))) {
          values_.push_back(*known);
        } else {
          values_.push_back(veriz::tree_hash_atom(bytes));
          atom_slots_.ensure(a.atom_count());
          remember(atom_slots_, atom_index(node), values_.back());
        }
        break;
      }
      // A pair whose hash is held is not remembered yet.
      if (pairer.holding() && pairer.held().extra == pair_index(node)) pairer.flush();
      if (const zarn::Digest32* known = lookup_pair(pair_index(node))) {
        values_.push_back(*known);
        break;
      }
      ops_.push_back(combine_op(node));
      ops_.push_back(visit_op(v.rest));
      node = v.first;
    }
  }
  pairer.flush();
  return values_.back();
}

}  // namespace zarn::consensus
