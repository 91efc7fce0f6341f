/*
 * Follows a path atom's bits from start, beginning with the lowest bit of the last byte: 1 goes to
 * rest, 0 to first. The cost grows with leading zero bytes and steps.
 */
#include "veriz/traverse_path.h"

#include <bit>

namespace veriz {

EvalResult traverse_path(const Allocator& a, std::span<const uint8_t> path, NodePtr start) {
  const size_t n = path.size();
  size_t z = 0;
  while (z < n && path[z] == 0) ++z;
  if (z == n) return CostedNode{kTraverseBaseCost + kTraverseCostPerZeroByte * n, kNil};

  // Bits below the end marker in the first non-zero byte, plus all bits of the later bytes.
  const unsigned marker = static_cast<unsigned>(std::bit_width(path[z])) - 1;
  // For path 0x05 the top set bit is the marker, leaving two steps: rest, then first.
  const uint64_t steps = 8 * static_cast<uint64_t>(n - z - 1) + marker;

  NodePtr cur = start;
  auto walk = [&](uint8_t byte, unsigned bits) -> bool {
    for (unsigned i = 0; i < bits; ++i) {
      if (is_atom(cur)) return false;
      NodeView v = a.node_view(cur);
      cur = (byte >> i) & 1 ? v.rest : v.first;
    }
    return true;
  };
  for (size_t k = n - 1; k > z; --k) {
    if (!walk(path[k], 8)) return eval_err(cur, "path into atom");
  }
  if (!walk(path[z], marker)) return eval_err(cur, "path into atom");
  return CostedNode{kTraverseBaseCost + kTraverseCostPerZeroByte * z + kTraverseCostPerBit * steps, cur};
}

}  // namespace veriz
