// Helpers shared by the serde tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zarn/platform/hex.h"
#include "zarn/test/hex.h"

namespace veriz::testing {

using zarn::test::unhex;

inline std::string hex(std::span<const uint8_t> bytes) { return zarn::hex_encode(bytes); }

}  // namespace veriz::testing

#include <random>

#include "veriz/allocator.h"

namespace veriz::testing {

// A random tree built bottom-up from a pool, so subtrees are shared (a DAG) as back-references
// produce them; atoms favour the encoding's edge cases and repeat each other often.
inline NodePtr random_tree(Allocator& a, std::mt19937& rng, size_t steps) {
  std::vector<NodePtr> pool{kNil, kOne};
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  for (size_t i = 0; i < steps; ++i) {
    size_t kind = pick(10);
    if (kind < 3) {
      static const size_t lengths[] = {0, 1, 1, 2, 3, 5, 32, 63, 64, 100};
      std::vector<uint8_t> bytes(lengths[pick(10)]);
      for (auto& b : bytes) b = static_cast<uint8_t>(pick(4) == 0 ? 0x80 + pick(128) : pick(4));
      pool.push_back(*a.new_atom(bytes));
    } else {
      // Mostly recent nodes, so the tree gets deep as well as wide.
      size_t n = pool.size();
      size_t window = std::min<size_t>(n, pick(3) == 0 ? n : 8);
      NodePtr f = pool[n - 1 - pick(window)];
      NodePtr r = pool[n - 1 - pick(window)];
      pool.push_back(*a.new_pair(f, r));
    }
  }
  return *a.new_pair(pool.back(), pool[pool.size() / 2]);
}

}  // namespace veriz::testing
