/*
 * Checks tree_hash_node against four sources: fixed digests, hashes composed by hand from
 * tree_hash_atom and tree_hash_pair, the hash read straight from serialized bytes, and a slow
 * reference walk. The random tests grow a pool of nodes in which a new pair takes its children
 * from earlier entries, so graphs are acyclic but share subtrees heavily. Fixed generator seeds
 * keep the random sequence the same from run to run.
 */
#include "kesp_utils/tree_hash.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "veriz/serde.h"
#include "zarn/platform/hex.h"

namespace kesp_utils {
namespace {

using veriz::Allocator;
using veriz::kNil;
using veriz::kOne;
using veriz::NodePtr;

// hex_encode writes lowercase, so expected digests must be lowercase too.
std::string hash_hex(const Allocator& a, NodePtr n) { return zarn::hex_encode(tree_hash_node(a, n)); }

TEST(TreeHash, KnownValues) {
  Allocator a;
  EXPECT_EQ(hash_hex(a, kNil), "4bf5122f344554c53bde2ebb8cd2b7e3d1600ad631c385a5d7cce23c7785459a");
  const char* one = "9dcf97a184f32623d11a73124ceb99a5709b083721e878a16d78f596718ba7b2";
  EXPECT_EQ(hash_hex(a, kOne), one);
  const uint8_t b01 = 0x01;
  // The walk answers kOne from a stored constant; an atom built from the byte 01 must give the
  // same digest.
  EXPECT_EQ(hash_hex(a, *a.new_atom(std::span<const uint8_t>(&b01, 1))), one);
  EXPECT_EQ(hash_hex(a, *a.new_pair(kOne, kNil)),
            "ba4484b961b7a2369d948d06c55b64bdbfaffb326bc13b490ab1215dd33d8d46");
}

TEST(TreeHash, SharedNodeHashesLikeACopy) {
  Allocator a;
  std::vector<uint8_t> big(5000, 0x5A);  // long atoms go through the memo
  for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{1, 2, 3}, big}) {
    NodePtr x = *a.new_atom(bytes);
    NodePtr y = *a.new_atom(bytes);
    NodePtr inner = *a.new_pair(x, x);
    NodePtr shared = *a.new_pair(inner, inner);
    // Same shape and bytes as `shared`, but with two separate pairs and both atom handles, so
    // equality cannot come from matching handles.
    NodePtr copy = *a.new_pair(*a.new_pair(x, y), *a.new_pair(y, x));
    EXPECT_EQ(tree_hash_node(a, shared), tree_hash_node(a, copy));
    EXPECT_EQ(tree_hash_node(a, shared), tree_hash_pair(tree_hash_node(a, inner), tree_hash_node(a, inner)));
  }
}

// Without per-node memoisation this would take 2^64 hash steps.
TEST(TreeHash, DoublingDagIsLinear) {
  Allocator a;
  NodePtr n = *a.new_atom(std::vector<uint8_t>(1000, 0x33));
  zarn::Digest32 expect = tree_hash_atom(std::vector<uint8_t>(1000, 0x33));
  for (int i = 0; i < 64; ++i) {
    // Both children are one node, so its second visit must reuse the first one's hash; 64 rounds
    // make only 64 pairs.
    n = *a.new_pair(n, n);
    expect = tree_hash_pair(expect, expect);
  }
  EXPECT_EQ(tree_hash_node(a, n), expect);
}

TEST(TreeHash, MatchesTheHashOfThePlainBytes) {
  std::mt19937 rng(7);
  for (int iter = 0; iter < 200; ++iter) {
    Allocator a;
    std::vector<NodePtr> pool{kNil, kOne};
    for (int i = 0; i < 1 + iter % 50; ++i) {
      if (rng() % 3 == 0) {
        std::vector<uint8_t> bytes(rng() % 70);
        for (auto& b : bytes) b = static_cast<uint8_t>(rng());
        pool.push_back(*a.new_atom(bytes));
      } else {
        pool.push_back(*a.new_pair(pool[rng() % pool.size()], pool[rng() % pool.size()]));
      }
    }
    NodePtr root = pool.back();
    auto plain = veriz::serialize_node(a, root);
    // Sharing is written out in full in the plain form, so a small graph can exceed the writer's
    // budget; such a graph is passed over.
    if (!plain.ok()) continue;
    EXPECT_EQ(tree_hash_node(a, root), *veriz::tree_hash_from_bytes(*plain));
  }
}

// The tree hash straight from its two rules, one message at a time, memoised by node: the
// reference for the walks, which hash their messages two at a time.
zarn::Digest32 reference_hash(const Allocator& a, NodePtr root) {
  std::map<NodePtr, zarn::Digest32> known;
  std::vector<std::pair<NodePtr, bool>> stack{{root, false}};
  while (!stack.empty()) {
    auto [n, expanded] = stack.back();
    stack.pop_back();
    // A shared node can be stacked by several parents before it is hashed; later entries are
    // dropped here.
    if (known.count(n)) continue;
    if (veriz::is_atom(n)) {
      known[n] = tree_hash_atom(a.atom(n));
    } else if (expanded) {
      const veriz::NodeView v = a.node_view(n);
      known[n] = tree_hash_pair(known.at(v.first), known.at(v.rest));
    } else {
      const veriz::NodeView v = a.node_view(n);
      // The expanded entry goes under both children, so they are popped and hashed first and the
      // at() lookups above find them.
      stack.push_back({n, true});
      stack.push_back({v.first, false});
      stack.push_back({v.rest, false});
    }
  }
  return known.at(root);
}

// Random DAGs with atoms of every kind of message (none, one block, two, longer), lists and
// shared subtrees: the walk over nodes and the walk over the plain bytes both give the reference.
TEST(TreeHash, WalksMatchTheReference) {
  std::mt19937 rng(21);
  // The lengths sit around SHA-256 block edges: a prefix byte, 54 atom bytes and 9 bytes of
  // minimum padding fill one 64-byte block, and 118 atom bytes fill two.
  static const size_t kLengths[] = {0, 1, 2, 3, 31, 54, 55, 56, 63, 64, 117, 118, 119, 200};
  for (int iter = 0; iter < 300; ++iter) {
    Allocator a;
    std::vector<NodePtr> pool{kNil, kOne};
    for (int i = 0; i < 2 + iter % 60; ++i) {
      const uint32_t pick = rng() % 8;
      if (pick < 3) {
        std::vector<uint8_t> bytes(kLengths[rng() % std::size(kLengths)]);
        for (auto& b : bytes) b = static_cast<uint8_t>(rng());
        pool.push_back(*a.new_atom(bytes));
      } else if (pick == 3) {  // a short list of recent nodes
        NodePtr list = kNil;
        for (int k = 0; k < 4; ++k) list = *a.new_pair(pool[pool.size() - 1 - rng() % std::min<size_t>(pool.size(), 3)], list);
        pool.push_back(list);
      } else {
        pool.push_back(*a.new_pair(pool[rng() % pool.size()], pool[rng() % pool.size()]));
      }
    }
    // The middle entry gives a second root, usually with a smaller graph.
    for (NodePtr root : {pool.back(), pool[pool.size() / 2]}) {
      const zarn::Digest32 expect = reference_hash(a, root);
      EXPECT_EQ(tree_hash_node(a, root), expect) << iter;
      auto plain = veriz::serialize_node(a, root);
      if (plain.ok()) {
        EXPECT_EQ(*veriz::tree_hash_from_bytes(*plain), expect) << iter;
      }
    }
  }
}

TEST(TreeHash, DeepTreesAreIterative) {
  Allocator a;
  NodePtr left = kNil, right = kNil;
  // The walk takes the rest before the first, so the shapes load different stacks: `left` piles up
  // one waiting hash per level, `right` two waiting operations per level.
  for (int i = 0; i < 900'000; ++i) {  // the plain forms stay within the writer's budget
    left = *a.new_pair(left, kNil);
    right = *a.new_pair(kOne, right);
  }
  EXPECT_EQ(tree_hash_node(a, left), *veriz::tree_hash_from_bytes(*veriz::serialize_node(a, left)));
  EXPECT_EQ(tree_hash_node(a, right), *veriz::tree_hash_from_bytes(*veriz::serialize_node(a, right)));
}

}  // namespace
}  // namespace kesp_utils
