// Tree hashes of many nodes of one arena, remembering every pair (and long atom) hashed, so that
// a subtree shared by several puzzles of one generator is hashed once for the whole call. The
// hashes themselves are not charged, so without this a generator could make one cheap shared
// subtree cost its size once per spend that names it.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "veriz/allocator.h"
#include "veriz/handle_table.h"
#include "veriz/thread_cache.h"
#include "zarn/platform/sha256.h"

namespace zarn::consensus {

class TreeHashMemo {
 public:
  TreeHashMemo();
  TreeHashMemo(const TreeHashMemo&) = delete;
  TreeHashMemo& operator=(const TreeHashMemo&) = delete;
  ~TreeHashMemo();

  // The tree hash of `node` (SHA-256(01 || bytes) for an atom, SHA-256(02 || first || rest) for a
  // pair). Iterative; the arena must be the same one for every call on this memo, and nodes
  // already hashed must not have changed (arenas only grow, so they never do).
  zarn::Digest32 hash(const veriz::Allocator& a, veriz::NodePtr node);
  // The hashes of two nodes, the walks interleaved so that their compressions run two at a time:
  // the same as two hash() calls.
  void hash_both(const veriz::Allocator& a, veriz::NodePtr node0, veriz::NodePtr node1, zarn::Digest32& hash0,
                 zarn::Digest32& hash1);

 private:
  // Slots are indexed by the node's pair or atom index (handles are dense), holding 1 + the
  // position of its hash in hashes_, or 0 when not yet hashed: no hashing of keys on lookup. Only
  // the slots of nodes hashed are ever touched, however large the arena.
  const zarn::Digest32* lookup_pair(size_t index) const {
    const uint32_t slot = pair_slots_.get(index);
    return slot == 0 ? nullptr : &hashes_[slot - 1];
  }
  const zarn::Digest32* lookup_atom(size_t index) const {
    const uint32_t slot = atom_slots_.get(index);
    return slot == 0 ? nullptr : &hashes_[slot - 1];
  }
  template <typename Table>
  void remember(Table& slots, size_t index, const zarn::Digest32& h) {
    hashes_.push_back(h);
    slots.set(index, static_cast<uint32_t>(hashes_.size()));
  }

  // One walk's scratch stacks: ops holds (handle << 1) | combine, values the hashes made.
  struct Lane {
    std::vector<uint64_t>* ops;
    std::vector<zarn::Digest32>* values;
  };
  // Runs one lane's walk until it has handed a message to the pairer; false once it is over.
  template <typename Pairer>
  bool advance(const veriz::Allocator& a, Lane& lane, uint32_t lane_bit, Pairer& pairer,
               const zarn::Digest32* one_byte);
  template <size_t Lanes>
  void hash_lanes(const veriz::Allocator& a, const veriz::NodePtr (&roots)[Lanes], zarn::Digest32 (&out)[Lanes]);

  veriz::HandleTable<0> pair_slots_;
  veriz::HandleTable<1> atom_slots_;
  // These come from, and go back to, the thread's spares.
  veriz::SpareVector<zarn::Digest32, 0> hashes_spare_;
  veriz::SpareVector<uint64_t, 0> first_lane_ops_spare_;
  veriz::SpareVector<zarn::Digest32, 1> first_lane_values_spare_;
  veriz::SpareVector<uint64_t, 1> second_lane_ops_spare_;
  veriz::SpareVector<zarn::Digest32, 4> second_lane_values_spare_;  // keys apart from the node walk's spares
  std::vector<zarn::Digest32>& hashes_ = *hashes_spare_;
  Lane lanes_[2] = {{&*first_lane_ops_spare_, &*first_lane_values_spare_},
                    {&*second_lane_ops_spare_, &*second_lane_values_spare_}};
};

}  // namespace zarn::consensus
