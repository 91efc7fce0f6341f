// The Merkle-set root: the root hash of a set of 32-byte values arranged as a binary radix tree
// over their bits (most significant bit of the first byte first), with single-child chains
// collapsed. It depends only on the set, not on order or repetition.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "zarn/consensus/hash_index.h"

namespace zarn::consensus {

// Node types as written into hashes. A middle node with two terminal children is reported as
// kMiddleOfTerminals but written as kMiddle.
enum class MerkleNodeType : uint8_t { kEmpty = 0, kTerminal = 1, kMiddle = 2, kMiddleOfTerminals = 3 };

// The root of the set; reorders `values`. Empty gives 32 zero bytes; a single distinct value v
// gives SHA-256(01 || v).
Hash32 calculate_merkle_set_root(std::span<Hash32> values);

// The hash and type of the subtree over the non-empty range `values`, all of which agree on bits
// before `depth` (0 to 255); reorders the range. Recursion is at most 256 levels deep.
std::pair<Hash32, MerkleNodeType> hash_merkle_subtree(std::span<Hash32> values, uint32_t depth);

}  // namespace zarn::consensus
