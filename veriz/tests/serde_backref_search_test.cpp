// The path search of ReadCacheLookup answers from whichever of its two searches finishes first.
// These tests hold it to a plain breadth-first search over maps, written the simple way, on
// stacks and trees with much sharing and repetition, where the two searches and the budget
// between them come into play.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "serde_test_util.h"
#include "veriz/serde.h"
#include "veriz/serde/object_cache.h"
#include "veriz/serde/read_cache_lookup.h"
#include "veriz/serde/tree_hash_primitives.h"
#include "veriz/serde/write_atom.h"

namespace veriz {
namespace {

using testing::hex;
using Digest = zarn::Digest32;

// The value stack by hash, searched level by level with one seen set for the whole search.
class ReferenceLookup {
 public:
  ReferenceLookup() : root_(kNilTreeHash) { count_[root_] = 1; }

  void push(const Digest& id) {
    Digest new_root = tree_hash_pair(id, root_);
    stack_.push_back({id, root_});
    ++count_[id];
    ++count_[new_root];
    parents_[id].push_back({new_root, 0});
    parents_[root_].push_back({new_root, 1});
    root_ = new_root;
  }

  Digest pop() {
    auto [id, prior] = stack_.back();
    stack_.pop_back();
    --count_[id];
    --count_[root_];
    root_ = prior;
    return id;
  }

  void pop_two_and_cons() {
    Digest right = pop();
    Digest left = pop();
    ++count_[left];
    ++count_[right];
    Digest pair = tree_hash_pair(left, right);
    parents_[left].push_back({pair, 0});
    parents_[right].push_back({pair, 1});
    push(pair);
  }

  std::optional<std::vector<uint8_t>> find_shortest_path(const Digest& id, uint64_t serialized_length) {
    if (serialized_length <= 2) return std::nullopt;
    uint64_t spare = serialized_length - 2;
    uint64_t max_steps = spare >= (uint64_t(1) << 61) ? UINT64_MAX - 1 : 8 * spare - 1;
    std::set<Digest> seen{id};
    std::vector<std::pair<Digest, std::vector<uint8_t>>> level{{id, {}}};
    std::vector<std::vector<uint8_t>> responses;
    bool stop = false;
    while (!stop) {
      std::vector<std::pair<Digest, std::vector<uint8_t>>> next;
      for (const auto& [h, path] : level) {
        if (h == root_) {
          responses.push_back(encode(path));
          continue;
        }
        for (const auto& [parent, direction] : parents_[h]) {
          if (count_[parent] > 0 && !seen.count(parent)) {
            std::vector<uint8_t> new_path = path;
            new_path.push_back(direction);
            if (new_path.size() > max_steps) {
              stop = true;
              break;
            }
            next.push_back({parent, new_path});
          }
          seen.insert(parent);
        }
        if (stop) break;
      }
      if (!responses.empty() || next.empty()) break;
      level = std::move(next);
    }
    if (responses.empty()) return std::nullopt;
    return *std::min_element(responses.begin(), responses.end());
  }

 private:
  static std::vector<uint8_t> encode(const std::vector<uint8_t>& path) {
    size_t k = path.size();
    std::vector<uint8_t> atom((k + 8) / 8, 0);
    auto set_bit = [&](size_t bit) { atom[atom.size() - 1 - bit / 8] |= uint8_t(1u << (bit % 8)); };
    for (size_t bit = 0; bit < k; ++bit) {
      if (path[k - 1 - bit]) set_bit(bit);
    }
    set_bit(k);
    return atom;
  }

  Digest root_;
  std::vector<std::pair<Digest, Digest>> stack_;
  std::map<Digest, uint32_t> count_;
  std::map<Digest, std::vector<std::pair<Digest, uint8_t>>> parents_;
};

// The back-reference writer written out plainly, over the reference lookup.
std::vector<uint8_t> reference_backrefs(const Allocator& a, NodePtr node) {
  enum class Op { Parse, Cons };
  std::vector<uint8_t> out;
  std::vector<NodePtr> todo{node};
  std::vector<Op> ops{Op::Parse};
  ReferenceLookup lookup;
  TreeHashCache hashes = make_tree_hash_cache();
  SerializedLengthCache lengths = make_serialized_length_cache();
  while (!todo.empty()) {
    NodePtr n = todo.back();
    todo.pop_back();
    ops.pop_back();
    Digest h = hashes.get_or_compute(a, n);
    if (auto path = lookup.find_shortest_path(h, lengths.get_or_compute(a, n))) {
      out.push_back(0xFE);
      EXPECT_TRUE(write_atom(out, *path).ok());
      lookup.push(h);
    } else if (is_atom(n)) {
      EXPECT_TRUE(write_atom(out, a.atom(n)).ok());
      lookup.push(h);
    } else {
      out.push_back(0xFF);
      NodeView v = a.node_view(n);
      todo.push_back(v.rest);
      todo.push_back(v.first);
      ops.insert(ops.end(), {Op::Cons, Op::Parse, Op::Parse});
    }
    while (!ops.empty() && ops.back() == Op::Cons) {
      ops.pop_back();
      lookup.pop_two_and_cons();
    }
  }
  return out;
}

size_t pick(std::mt19937& rng, size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); }

// Lists, nested a little, of elements drawn from a few small subtrees, so that the same hash
// sits in many stack values and under many pairs, at every distance from the root.
NodePtr repetitive_tree(Allocator& a, std::mt19937& rng, size_t length) {
  std::vector<NodePtr> pool{kNil};
  for (int i = 0; i < 3; ++i) {
    std::vector<uint8_t> bytes(1 + pick(rng, 3), static_cast<uint8_t>(pick(rng, 3)));
    pool.push_back(*a.new_atom(bytes));
  }
  size_t kinds = 1 + pick(rng, 8);
  for (size_t i = 0; i < kinds; ++i) {
    pool.push_back(*a.new_pair(pool[pick(rng, pool.size())], pool[pick(rng, pool.size())]));
  }
  NodePtr list = kNil;
  for (size_t i = 0; i < length; ++i) {
    size_t kind = pick(rng, 10);
    NodePtr element = kind == 0 ? list : pool[pool.size() - 1 - pick(rng, std::min<size_t>(pool.size(), 4))];
    if (kind == 1) pool.push_back(*a.new_pair(element, pool[pick(rng, pool.size())]));
    list = *a.new_pair(element, list);
  }
  return list;
}

TEST(SerdeBackrefSearch, WriterMatchesReferenceOnRepetitiveTrees) {
  std::mt19937 rng(41);
  for (int iter = 0; iter < 150; ++iter) {
    Allocator a;
    NodePtr root = iter % 3 == 0 ? testing::random_tree(a, rng, 1 + pick(rng, 120))
                                 : repetitive_tree(a, rng, 1 + pick(rng, 150));
    auto out = serialize_node_backrefs(a, root);
    ASSERT_TRUE(out.ok());
    std::vector<uint8_t> expect = reference_backrefs(a, root);
    ASSERT_EQ(hex(*out), hex(expect)) << "iteration " << iter;
  }
}

// Direct use, including plain pops that leave hashes and links unreachable, and every length
// from the smallest searched, so the searches end at max_steps in all ways.
TEST(SerdeBackrefSearch, LookupMatchesReferenceOnRandomStacks) {
  std::mt19937 rng(7);
  for (int iter = 0; iter < 30; ++iter) {
    ReadCacheLookup lookup;
    ReferenceLookup reference;
    std::vector<Digest> known{kNilTreeHash};
    for (int i = 0; i < 4; ++i) known.push_back(tree_hash_atom(std::vector<uint8_t>{uint8_t(i), 1, 2}));
    // The stack's values and, below each, the root it was pushed onto.
    std::vector<std::pair<Digest, Digest>> stack;
    auto root = [&] { return stack.empty() ? kNilTreeHash : tree_hash_pair(stack.back().first, stack.back().second); };
    auto push = [&](const Digest& h) {
      stack.push_back({h, root()});
      lookup.push(h);
      reference.push(h);
    };
    for (int op = 0; op < 200; ++op) {
      size_t kind = pick(rng, 10);
      if (kind < 5 || stack.size() < 2) {
        // Mostly recent hashes, so a few repeat many times.
        push(known[known.size() - 1 - pick(rng, std::min<size_t>(known.size(), 6))]);
      } else if (kind < 8) {
        Digest right = stack.back().first;
        stack.pop_back();
        Digest left = stack.back().first;
        stack.pop_back();
        known.push_back(tree_hash_pair(left, right));
        stack.push_back({known.back(), root()});
        lookup.pop_two_and_cons();
        reference.pop_two_and_cons();
      } else {
        ASSERT_EQ(lookup.pop(), reference.pop());
        stack.pop_back();
      }
      if (pick(rng, 4) == 0) known.push_back(root());
      for (int q = 0; q < 2; ++q) {
        const Digest& h = known[pick(rng, known.size())];
        uint64_t length = 3 + pick(rng, 4);
        auto got = lookup.find_shortest_path(h, length);
        auto want = reference.find_shortest_path(h, length);
        ASSERT_EQ(got.has_value(), want.has_value()) << "iteration " << iter << " op " << op;
        if (got) {
          ASSERT_EQ(hex(*got), hex(*want)) << "iteration " << iter << " op " << op;
        }
      }
    }
  }
}

}  // namespace
}  // namespace veriz
