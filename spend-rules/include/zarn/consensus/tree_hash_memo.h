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
#include "zarn/platform/sha256.h"

namespace zarn::consensus {

class TreeHashMemo {
 public:
  // The tree hash of `node` (SHA-256(01 || bytes) for an atom, SHA-256(02 || first || rest) for a
  // pair). Iterative; the arena must be the same one for every call on this memo, and nodes
  // already hashed must not have changed (arenas only grow, so they never do).
  zarn::Digest32 hash(const veriz::Allocator& a, veriz::NodePtr node);

 private:
  // Slots are indexed by the node's pair or atom index (handles are dense), holding 1 + the
  // position of its hash in hashes_, or 0 when not yet hashed: no hashing of keys on lookup.
  static const zarn::Digest32* lookup(const std::vector<uint32_t>& slots, size_t index,
                                      const std::vector<zarn::Digest32>& hashes) {
    if (index >= slots.size() || slots[index] == 0) return nullptr;
    return &hashes[slots[index] - 1];
  }
  void remember(std::vector<uint32_t>& slots, size_t index, const zarn::Digest32& h) {
    if (index >= slots.size()) slots.resize(index + 1, 0);
    hashes_.push_back(h);
    slots[index] = static_cast<uint32_t>(hashes_.size());
  }

  std::vector<uint32_t> pair_slots_;
  std::vector<uint32_t> atom_slots_;
  std::vector<zarn::Digest32> hashes_;
  // Scratch stacks, kept between calls; ops_ holds (handle << 1) | combine.
  std::vector<uint64_t> ops_;
  std::vector<zarn::Digest32> values_;
};

}  // namespace zarn::consensus
