#include <gtest/gtest.h>

#include <random>

#include "kesp_utils/tree_hash.h"
#include "zarn/consensus/tree_hash_memo.h"

namespace zarn::consensus {
namespace {

using veriz::NodePtr;

NodePtr a_first(const veriz::Allocator& a, NodePtr n) { return a.node_view(n).first; }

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

  // Two at once, on a fresh memo and on the one above: random pairs of nodes, which share
  // subtrees (the two walks meet the same pairs, or one walks inside the other's root), and the
  // same node twice, or a node beside one of its children.
  TreeHashMemo fresh;
  for (TreeHashMemo* m : {&fresh, &memo}) {
    for (int i = 0; i < 500; ++i) {
      const NodePtr x = nodes[rng() % nodes.size()];
      NodePtr y = nodes[rng() % nodes.size()];
      if (i % 5 == 0) y = x;
      if (i % 5 == 1 && a.node_view(x).is_pair()) y = a_first(a, x);
      zarn::Digest32 hx, hy;
      m->hash_both(a, x, y, hx, hy);
      EXPECT_EQ(hx, kesp_utils::tree_hash_node(a, x));
      EXPECT_EQ(hy, kesp_utils::tree_hash_node(a, y));
    }
  }
}

// Memos of one thread share their tables between calls: a memo over a second arena, whose nodes
// have the same handles as the first arena's but other contents, must not see the first memo's
// hashes (pairs, or atoms long enough to be remembered), also when its arena is larger.
TEST(TreeHashMemo, ANewMemoSeesNothingOfTheLastOne) {
  auto build = [](veriz::Allocator& a, uint8_t fill, int n) {
    NodePtr list = veriz::kNil;
    for (int i = 0; i < n; ++i) {
      const std::vector<uint8_t> long_atom(60 + i % 7, static_cast<uint8_t>(fill + i));
      list = *a.new_pair(*a.new_pair(*a.new_atom(long_atom), veriz::kOne), list);
    }
    return list;
  };
  std::vector<zarn::Digest32> first;
  {
    veriz::Allocator a;
    veriz::RecycleOnExit recycle(a);
    const NodePtr list = build(a, 1, 200);
    TreeHashMemo memo;
    first.push_back(memo.hash(a, list));
    first.push_back(memo.hash(a, a.node_view(list).first));
  }
  for (int n : {200, 5000}) {
    veriz::Allocator b;
    veriz::RecycleOnExit recycle(b);
    const NodePtr list = build(b, 2, n);
    TreeHashMemo memo;
    EXPECT_EQ(memo.hash(b, a_first(b, list)), kesp_utils::tree_hash_node(b, a_first(b, list)));
    EXPECT_EQ(memo.hash(b, list), kesp_utils::tree_hash_node(b, list));
    EXPECT_NE(memo.hash(b, list), first[0]);
  }
}

// The arena grows between the hashes of one memo (as it does between spends): the tables grow
// with it and keep what they hold.
TEST(TreeHashMemo, KeepsItsEntriesAsTheArenaGrows) {
  veriz::Allocator a;
  TreeHashMemo memo;
  std::vector<NodePtr> roots;
  NodePtr shared = *a.new_pair(*a.new_atom(std::vector<uint8_t>(100, 7)), veriz::kNil);
  for (int round = 0; round < 6; ++round) {
    NodePtr list = veriz::kNil;
    for (int i = 0; i < 3000 << round; ++i) list = *a.new_pair(shared, list);
    shared = *a.new_pair(list, shared);
    roots.push_back(shared);
    EXPECT_EQ(memo.hash(a, shared), kesp_utils::tree_hash_node(a, shared));
  }
  for (NodePtr r : roots) EXPECT_EQ(memo.hash(a, r), kesp_utils::tree_hash_node(a, r));
}

}  // namespace
}  // namespace zarn::consensus
