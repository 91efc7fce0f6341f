/*
 * Checks that copy_tree carries the nodes reachable from a root into a new arena, storing shared
 * nodes once, and gives up when the copy would exceed a byte budget. Larger copies are compared
 * with their source by serialized bytes, which do not depend on the handles each arena gave out,
 * and by pair, atom and heap counts where sharing matters. The last test also reuses the source's
 * buffers before looking at the copy.
 */
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <set>
#include <vector>

#include "veriz/allocator.h"
#include "veriz/copy_tree.h"
#include "veriz/serde.h"

namespace veriz {
namespace {

constexpr CopyBudget kUnbounded{size_t(1) << 40};

std::vector<uint8_t> bytes(size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); }

// Uses an explicit stack and skips pairs already seen, so a DAG is counted by its distinct pairs
// and not by its paths; atoms are left out of the count.
size_t distinct_pairs(const Allocator& a, NodePtr root) {
  std::set<NodePtr> seen;
  std::vector<NodePtr> todo = {root};
  while (!todo.empty()) {
    const NodePtr n = todo.back();
    todo.pop_back();
    if (is_atom(n) || !seen.insert(n).second) continue;
    todo.push_back(a.node_view(n).first);
    todo.push_back(a.node_view(n).rest);
  }
  return seen.size();
}

TEST(CopyTree, CopiesARandomDagWithItsSharing) {
  std::mt19937 rng(5);
  Allocator a;
  std::vector<NodePtr> nodes = {kNil, kOne};
  for (int i = 0; i < 4000; ++i) {
    if (rng() % 3 == 0) {
      std::vector<uint8_t> b(rng() % 90);
      for (uint8_t& x : b) x = static_cast<uint8_t>(rng());
      const NodePtr atom = *a.new_atom(b);
      // Substrings share their source's bytes in the arena; the copy stores their own bytes.
      nodes.push_back(b.size() > 4 ? *a.new_substr(atom, 1, static_cast<uint32_t>(b.size() - 2)) : atom);
    } else {
      // Children come from nodes already made, so the graph has sharing but no cycles.
      nodes.push_back(*a.new_pair(nodes[rng() % nodes.size()], nodes[rng() % nodes.size()]));
    }
  }
  for (int i = 0; i < 40; ++i) {
    const NodePtr root = nodes[nodes.size() - 1 - rng() % 500];
    auto copy = copy_tree(a, root, kUnbounded);
    ASSERT_TRUE(copy.has_value());
    const auto& [b, copy_root] = *copy;
    EXPECT_EQ(*serialize_node_backrefs(b, copy_root), *serialize_node_backrefs(a, root));
    EXPECT_EQ(b.pair_count(), distinct_pairs(a, root));
    EXPECT_EQ(b.heap_limit(), a.heap_limit());
    EXPECT_EQ(b.pair_limit(), a.pair_limit());
    EXPECT_EQ(b.atom_limit(), a.atom_limit());
  }
}

TEST(CopyTree, AHugeDagCopiesInItsDistinctNodes) {
  Allocator a;
  NodePtr n = *a.new_atom(bytes(200, 0x33));
  for (int i = 0; i < 60; ++i) n = *a.new_pair(n, n);  // 2^60 leaves, one atom
  auto copy = copy_tree(a, n, kUnbounded);
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(copy->first.pair_count(), 60u);
  EXPECT_EQ(copy->first.atom_count(), 3u);        // nil, one and the shared atom, once
  EXPECT_EQ(copy->first.heap_size(), 1u + 200u);  // its bytes stored once
}

TEST(CopyTree, AtomsAndNilAndOne) {
  Allocator a;
  const NodePtr x = *a.new_atom(bytes(5, 9));
  for (NodePtr root : {kNil, kOne}) {
    auto copy = copy_tree(a, root, kUnbounded);
    ASSERT_TRUE(copy.has_value());
    // nil and one exist in a fresh arena under the same handles, so copying them adds no atom.
    EXPECT_EQ(copy->second, root);
    EXPECT_EQ(copy->first.atom_count(), 2u);
  }
  auto copy = copy_tree(a, x, kUnbounded);
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(std::vector<uint8_t>(copy->first.atom(copy->second).begin(), copy->first.atom(copy->second).end()),
            bytes(5, 9));
}

TEST(CopyTree, GivesUpPastItsBudget) {
  Allocator a;
  NodePtr list = kNil;
  for (int i = 0; i < 100; ++i) list = *a.new_pair(*a.new_atom(bytes(10, uint8_t(i))), list);
  // 100 pairs and 100 atoms of 8 bytes each, and 1,000 bytes of atoms.
  EXPECT_TRUE(copy_tree(a, list, {2600}).has_value());
  // The need is 200 * 8 + 1000 = 2600, and a budget met exactly still succeeds.
  EXPECT_FALSE(copy_tree(a, list, {2599}).has_value());
  // A failed copy leaves nothing behind: the next one over the same nodes is whole.
  auto copy = copy_tree(a, list, {2600});
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(*serialize_node(copy->first, copy->second), *serialize_node(a, list));
  // Nodes met again cost nothing more.
  const NodePtr twice = *a.new_pair(list, list);
  // The second reference to list is free: the new pair alone adds 8, so 2608 is the exact need.
  EXPECT_TRUE(copy_tree(a, twice, {2608}).has_value());
  EXPECT_FALSE(copy_tree(a, twice, {2607}).has_value());
}

TEST(CopyTree, TheDefaultBudgetCopiesSmallArenasWhole) {
  Allocator a;
  NodePtr list = kNil;
  for (int i = 0; i < 1000; ++i) list = *a.new_pair(*a.new_atom(bytes(20, 1)), list);
  EXPECT_TRUE(copy_tree(a, list, copy_budget_for(a)).has_value());
  // A value that is most of a large arena is not copied.
  for (int i = 0; i < 100000; ++i) list = *a.new_pair(*a.new_atom(bytes(2, 1)), list);
  EXPECT_FALSE(copy_tree(a, list, copy_budget_for(a)).has_value());
  // A small part of it is.
  NodePtr part = list;
  // Skips 90,000 of the 100,000 newer pairs, leaving 10,000 of them and the first 1,000, about a
  // ninth of the arena's pairs.
  for (int i = 0; i < 90000; ++i) part = a.node_view(part).rest;
  EXPECT_TRUE(copy_tree(a, part, copy_budget_for(a)).has_value());
}

TEST(CopyTree, TheCopyOutlivesTheSourceAndItsRecycledBuffers) {
  std::optional<std::pair<Allocator, NodePtr>> copy;
  std::vector<uint8_t> expected;
  {
    Allocator a;
    // Declared after the arena and so destroyed before it: the guard still finds a live arena when
    // it runs.
    RecycleOnExit recycle(a);
    NodePtr list = kNil;
    for (int i = 0; i < 300; ++i) list = *a.new_pair(*a.new_atom(bytes(i % 50, uint8_t(i))), list);
    expected = *serialize_node(a, list);
    copy = copy_tree(a, list, copy_budget_for(a));
  }
  {
    Allocator b;
    RecycleOnExit recycle(b);
    NodePtr list = kNil;
    // If the copy still pointed into recycled storage, these 0xEE atoms could overwrite its bytes
    // and the comparison below would fail.
    for (int i = 0; i < 30000; ++i) list = *b.new_pair(*b.new_atom(bytes(30, 0xEE)), list);
  }
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(*serialize_node(copy->first, copy->second), expected);
}

}  // namespace
}  // namespace veriz
