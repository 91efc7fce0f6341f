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
#include "zarn/consensus/hash_index.h"
#include "zarn/platform/sha256.h"

namespace zarn::consensus {

class TreeHashMemo {
 public:
  // The tree hash of `node` (SHA-256(01 || bytes) for an atom, SHA-256(02 || first || rest) for a
  // pair). Iterative; the arena must be the same one for every call on this memo, and nodes
  // already hashed must not have changed (arenas only grow, so they never do).
  zarn::Digest32 hash(const veriz::Allocator& a, veriz::NodePtr node);

 private:
  std::optional<uint32_t> find(uint64_t h, veriz::NodePtr node) const;

  HashIndex index_;
  std::vector<veriz::NodePtr> keys_;
  std::vector<zarn::Digest32> hashes_;
  // Scratch stacks, kept between calls.
  std::vector<std::pair<veriz::NodePtr, bool>> ops_;
  std::vector<zarn::Digest32> values_;
};

}  // namespace zarn::consensus
