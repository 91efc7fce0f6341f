#include "zarn/consensus/tree_hash_memo.h"

#include "veriz/serde/tree_hash_primitives.h"

namespace zarn::consensus {

namespace {

// Atoms this short take at most one compression block: cheaper to hash again than to look up.
constexpr uint32_t kMemoAtomsLongerThan = 55;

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

// Which walk a hash slot belongs to: the top bit of the slot number.
constexpr uint32_t kLaneBit = 0x80000000u;
constexpr uint32_t kNoPair = ~uint32_t(0);

template <typename Pairer>
bool TreeHashMemo::advance(const veriz::Allocator& a, Lane& lane, uint32_t lane_bit, Pairer& pairer,
                           const zarn::Digest32* one_byte) {
  std::vector<uint64_t>& ops = *lane.ops;
  std::vector<zarn::Digest32>& values = *lane.values;
  while (!ops.empty()) {
    const uint64_t op = ops.back();
    ops.pop_back();
    veriz::NodePtr node = op_node(op);
    if (op & 1) {
      // Both children's hashes are on top (the rest's above the first's): combine them into this
      // pair's, in the first's slot.
      const uint32_t first_slot = static_cast<uint32_t>(values.size() - 2);
      if (pairer.holding() && (pairer.held().slot & kLaneBit) == lane_bit &&
          (pairer.held().slot & ~kLaneBit) >= first_slot) {
        pairer.flush();
      }
      veriz::tree_hash_pair_message(pairer.next(), values[first_slot], values[first_slot + 1]);
      values.pop_back();
      pairer.submit({first_slot | lane_bit, static_cast<uint32_t>(pair_index(node))});
      return true;
    }
    // Down the first children, leaving each pair's rest and combine step for later.
    for (;;) {
      const veriz::NodeView v = a.node_view(node);
      if (v.is_atom()) {
        const std::span<const uint8_t> bytes = a.atom(node);
        if (bytes.size() <= 1) {
          values.push_back(bytes.empty() ? veriz::kNilTreeHash : one_byte[bytes[0]]);
        } else if (bytes.size() <= kMemoAtomsLongerThan) {
          veriz::tree_hash_atom_message(pairer.next(), bytes);
          values.emplace_back();
          pairer.submit({static_cast<uint32_t>(values.size() - 1) | lane_bit, kNoPair});
          return true;
        } else if (const zarn::Digest32* known = lookup_atom(atom_index(node))) {
          values.push_back(*known);
        } else {
          values.push_back(veriz::tree_hash_atom(bytes));
          atom_slots_.ensure(a.atom_count());
          remember(atom_slots_, atom_index(node), values.back());
        }
        break;
      }
      // A pair whose hash is held is not remembered yet.
      if (pairer.holding() && pairer.held().extra == pair_index(node)) pairer.flush();
      if (const zarn::Digest32* known = lookup_pair(pair_index(node))) {
        values.push_back(*known);
        break;
      }
      ops.push_back(combine_op(node));
      ops.push_back(visit_op(v.rest));
      node = v.first;
    }
  }
  return false;
}

template <size_t Lanes>
void TreeHashMemo::hash_lanes(const veriz::Allocator& a, const veriz::NodePtr (&roots)[Lanes],
                              zarn::Digest32 (&out)[Lanes]) {
  // Every pair of the arena has a slot, so remembering a pair never grows the table one by one.
  pair_slots_.ensure(a.pair_count());
  for (size_t l = 0; l < Lanes; ++l) {
    lanes_[l].ops->clear();
    lanes_[l].values->clear();
    lanes_[l].ops->push_back(visit_op(roots[l]));
  }
  // Messages are hashed two at a time (tree_hash_primitives.h); a held one's hash goes to its
  // lane's slot, and is remembered when it is a pair's. The lanes take turns, one message each,
  // so that a message is mostly hashed with the other lane's, which it cannot depend on.
  veriz::TreeHashPairer pairer([&](veriz::TreeHashDest d, const zarn::Digest32& h) {
    (*lanes_[d.slot >> 31].values)[d.slot & ~kLaneBit] = h;
    if (d.extra != kNoPair) remember(pair_slots_, d.extra, h);
  });
  // Puzzles are mostly made of nil and one-byte atoms (operators, small numbers, paths), whose
  // hashes come from a table.
  const zarn::Digest32* const one_byte = veriz::tree_hash_one_byte_atoms();
  bool live[Lanes];
  for (size_t l = 0; l < Lanes; ++l) live[l] = true;
  for (size_t running = Lanes; running > 0;) {
    for (size_t l = 0; l < Lanes; ++l) {
      if (live[l] && !advance(a, lanes_[l], static_cast<uint32_t>(l) << 31, pairer, one_byte)) {
        live[l] = false;
        --running;
      }
    }
  }
  pairer.flush();
  for (size_t l = 0; l < Lanes; ++l) out[l] = lanes_[l].values->back();
}

zarn::Digest32 TreeHashMemo::hash(const veriz::Allocator& a, veriz::NodePtr root) {
  zarn::Digest32 out[1];
  hash_lanes<1>(a, {root}, out);
  return out[0];
}

void TreeHashMemo::hash_both(const veriz::Allocator& a, veriz::NodePtr root0, veriz::NodePtr root1,
                             zarn::Digest32& hash0, zarn::Digest32& hash1) {
  zarn::Digest32 out[2];
  hash_lanes<2>(a, {root0, root1}, out);
  hash0 = out[0];
  hash1 = out[1];
}

}  // namespace zarn::consensus
