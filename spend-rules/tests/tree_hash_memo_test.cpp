#include <gtest/gtest.h>

#include <random>

#include "kesp_utils/tree_hash.h"
#include "zarn/consensus/tree_hash_memo.h"

namespace zarn::consensus {
namespace {

using veriz::NodePtr;

// One memo over many nodes of an arena, queried in any order, agrees with the plain tree hash.
TEST(TreeHashMemo, AgreesWithTheTreeHash) {
  std::mt19937 rng(99);
  veriz::Allocator a;
  std::vector<NodePtr> nodes = {veriz::kNil, veriz::kOne};
  for (int i = 0; i < 3000; ++i) {
    const uint32_t pick = rng() % 4;
    if (pick == 0) {
      std::vector<uint8_t> bytes(rng() % 120);
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
      nodes.push_back(*a.new_atom(bytes));
    } else {
      // Pairs of earlier nodes: a DAG with much sharing, and long atoms shared too.
      nodes.push_back(*a.new_pair(nodes[rng() % nodes.size()], nodes[rng() % nodes.size()]));
    }
  }
  TreeHashMemo memo;
  for (int i = 0; i < 500; ++i) {
    const NodePtr n = nodes[rng() % nodes.size()];
    EXPECT_EQ(memo.hash(a, n), kesp_utils::tree_hash_node(a, n));
  }
  EXPECT_EQ(memo.hash(a, nodes.back()), kesp_utils::tree_hash_node(a, nodes.back()));
}

}  // namespace
}  // namespace zarn::consensus
