#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kesp_utils/tree_hash.h"
#include "tree_builder.h"
#include "veriz/serde.h"
#include "zarn/consensus/fast_forward.h"
#include "zarn/platform/hex.h"

namespace zarn::consensus {
namespace {

using test_tree::build;

std::string hex(std::span<const uint8_t> b) { return zarn::hex_encode(b); }

// text with `count` characters at `pos` replaced by `with` (built by appending only).
std::string splice(const std::string& text, size_t pos, size_t count, const char* with) {
  std::string out = text.substr(0, pos);
  out.append(with).append(text.substr(pos + count));
  return out;
}

Hash32 filled(uint8_t b) {
  Hash32 h;
  h.fill(b);
  return h;
}

// A singleton of a stand-in top-layer program MOD = (q . 99), whose hash the tests pass as the
// expected mod hash; the real program's hash cannot be met by a hand-made puzzle.
struct Singleton {
  veriz::Allocator a;
  Hash32 mod_hash{};
  Hash32 inner_hash{};
  Hash32 puzzle_hash{};
  SingletonStruct st;
  uint64_t amount = 3;
  std::string mod = "(1 . 99)";
  std::string struct_text;
  std::string puzzle_text;
  std::string solution_text;
  CoinRecord coin, new_parent, new_coin;

  explicit Singleton() {
    mod_hash = kesp_utils::tree_hash_node(a, build(a, mod));
    inner_hash = kesp_utils::tree_hash_node(a, build(a, "(1 . 5)"));
    st = {mod_hash, filled(0x21), filled(0x22)};
    struct_text = "(0x" + hex(mod_hash) + " #21:32 . #22:32)";
    puzzle_text = "(2 (1 . " + mod + ") (4 (1 . " + struct_text + ") (4 (1 . (1 . 5)) 1)))";
    puzzle_hash = kesp_utils::tree_hash_node(a, build(a, puzzle_text));
    // The lineage proof names the parent (#55, singleton puzzle, 3); the amount is written with a
    // redundant zero byte to show that the output re-encodes it.
    solution_text = "((#55:32 0x" + hex(inner_hash) + " 0x0003) 3 (7 8))";
    coin = {coin_id(filled(0x55), puzzle_hash, amount), puzzle_hash, amount};
    new_parent = {filled(0x66), puzzle_hash, amount};
    new_coin = {coin_id(new_parent), puzzle_hash, amount};
  }

  zarn::Result<NodePtr, FastForwardError> run(bool real_mod = false) {
    const NodePtr puzzle = build(a, puzzle_text);
    const NodePtr solution = build(a, solution_text);
    if (real_mod) return build_fast_forward_solution(a, puzzle, solution, coin, new_coin, new_parent);
    return detail::build_fast_forward_solution_for_mod(a, puzzle, solution, coin, new_coin, new_parent, mod_hash);
  }
};

TEST(FastForward, PuzzleHashFromHashesAlone) {
  Singleton s;
  EXPECT_EQ(compute_singleton_puzzle_hash(s.inner_hash, s.st), s.puzzle_hash);
}

TEST(FastForward, RewritesOnlyTheLineageParent) {
  Singleton s;
  auto r = s.run();
  ASSERT_TRUE(r.ok()) << r.error().display();
  const std::string expected = "((#66:32 0x" + hex(s.inner_hash) + " 3) 3 (7 8))";
  veriz::Allocator b;
  EXPECT_EQ(hex(*veriz::serialize_node(s.a, *r)), hex(*veriz::serialize_node(b, build(b, expected))));

  // The made-up coins of the support test: a zero parent and its child.
  Singleton t;
  t.new_parent = {Hash32{}, t.puzzle_hash, t.amount};
  t.new_coin = {coin_id(t.new_parent), t.puzzle_hash, t.amount};
  EXPECT_TRUE(t.run().ok());
}

TEST(FastForward, ErrorsInCheckOrder) {
  struct Case {
    const char* text;
    std::function<void(Singleton&)> change;
    bool real_mod = false;
  } cases[] = {
      // Even amounts are refused before the puzzle is looked at.
      {"coin amount is even", [](Singleton& s) { s.new_coin.amount = 4; s.puzzle_text = std::string("5"); }},
      {"coin amount mismatch", [](Singleton& s) { s.new_coin.amount = 5; }},
      {"puzzle hash mismatch", [](Singleton& s) { s.new_parent.puzzle_hash = filled(1); }},
      {"KESP expected cons", [](Singleton& s) { s.puzzle_text = std::string("5"); }},
      {"KESP expected atom", [](Singleton& s) { s.puzzle_text = splice(s.puzzle_text, 1, 1, "(2)"); }},
      {"KESP expected an atom with a value of 2", [](Singleton& s) { s.puzzle_text = splice(s.puzzle_text, 1, 1, "3"); }},
      {"KESP expected nil", [](Singleton& s) { s.puzzle_text = splice(s.puzzle_text, s.puzzle_text.size() - 1, 0, " 9"); }},
      {"KESP expected an atom with a value of 1",
       [](Singleton& s) { s.puzzle_text = splice(s.puzzle_text, s.puzzle_text.size() - 4, 1, "2"); }},
      {"KESP expected nil", [](Singleton& s) { s.solution_text = "((#55:32 #01:32 3) 3 (7 8) 9)"; }},
      {"KESP invalid size", [](Singleton& s) { s.solution_text = "((#55:31 #01:32 3) 3 (7 8))"; }},
      {"KESP could not convert slice to array",
       [](Singleton& s) { s.solution_text = "((#55:32 #01:32 0x010000000000000000) 3 (7 8))"; }},
      // The struct names another program than the one the tests stand in for.
      {"not a singleton mod hash", [](Singleton&) {}, true},
      // The struct names the expected hash but the curried program differs.
      {"not a singleton mod hash", [](Singleton& s) { s.puzzle_text = splice(s.puzzle_text, s.puzzle_text.find("99"), 2, "98"); }},
      {"coin amount mismatch",
       [](Singleton& s) { s.solution_text = "((#55:32 0x" + hex(s.inner_hash) + " 5) 3 (7 8))"; }},
      {"parent coin mismatch", [](Singleton& s) { s.coin.parent_coin_info = filled(2); }},
      {"inner puzzle hash mismatch",
       [](Singleton& s) {
         // A lineage naming another inner puzzle, with the coin's parent made to match it.
         s.solution_text = "((#55:32 #09:32 3) 3 (7 8))";
         s.coin.parent_coin_info = coin_id(filled(0x55), compute_singleton_puzzle_hash(filled(9), s.st), 3);
       }},
      {"puzzle hash mismatch",
       [](Singleton& s) {
         for (CoinRecord* c : {&s.coin, &s.new_parent, &s.new_coin}) c->puzzle_hash = filled(3);
         s.new_coin.parent_coin_info = coin_id(s.new_parent);
       }},
      {"coin mismatch", [](Singleton& s) { s.new_coin.parent_coin_info = filled(4); }},
  };
  for (const Case& c : cases) {
    Singleton s;
    c.change(s);
    auto r = s.run(c.real_mod);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error().display(), c.text);
  }
}

}  // namespace
}  // namespace zarn::consensus
