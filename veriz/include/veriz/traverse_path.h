// Path lookup: an atom whose bits name a walk down a tree of pairs.
//
// Leading zero bytes carry no steps. The highest set bit of the first non-zero byte is an end
// marker; the bits below it, read from bit 0 of the last byte upwards, are the steps: 1 takes the
// rest of the current pair, 0 the first.
#pragma once

#include <cstdint>
#include <span>

#include "veriz/allocator.h"
#include "veriz/node.h"

namespace veriz {

// Base cost of a path lookup, and the cost of each leading zero byte and of each step.
inline constexpr uint64_t kTraverseBaseCost = 44;
inline constexpr uint64_t kTraverseCostPerZeroByte = 4;
inline constexpr uint64_t kTraverseCostPerBit = 4;

// The node `path` selects from `start`, costing 44 + 4 per leading zero byte + 4 per step. An
// empty or all-zero path selects nil at 44 + 4 per byte. A step due from an atom fails
// "path into atom" pointing at that atom. Allocates nothing.
EvalResult traverse_path(const Allocator& a, std::span<const uint8_t> path, NodePtr start);

}  // namespace veriz
