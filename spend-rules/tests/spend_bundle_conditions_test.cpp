/*
 * Checks that to_owned() turns a bundle whose parent ids, puzzle hashes, keys, messages and hints
 * are atoms in an allocator into one that holds plain byte values. example() builds the input and
 * leaves the size of the parent atom and of one signature key to the caller. The first test passes
 * correct sizes and compares the copied fields; the second passes wrong sizes and compares the
 * text of the panic that to_owned() throws.
 */
#include "zarn/consensus/gen/spend_bundle_conditions.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "zarn/platform/panic.h"

namespace zarn::consensus {
namespace {

template <size_t N>
std::array<uint8_t, N> filled(uint8_t b) {
  std::array<uint8_t, N> out;
  out.fill(b);
  return out;
}

// This helper returns a value, so it has to use EXPECT_TRUE: the ASSERT macros work only in
// functions returning void.
NodePtr atom(veriz::Allocator& a, std::vector<uint8_t> bytes) {
  auto n = a.new_atom(bytes);
  EXPECT_TRUE(n.ok());
  return *n;
}

// A bundle of one spend with every field set, its atoms in `a`.
NodeSpendBundleConditions example(veriz::Allocator& a, size_t parent_size, size_t key_size) {
  // Numbers and fill bytes differ from field to field, so a value copied into the wrong field
  // fails a comparison.
  NodeSpendBundleConditions b;
  NodeSpend s(atom(a, std::vector<uint8_t>(parent_size, 0x11)), 7, atom(a, std::vector<uint8_t>(32, 0x22)),
              filled<32>(0x33));
  s.height_relative = 1;
  s.before_seconds_relative = 2;
  s.birth_height = 3;
  // The three outputs share a puzzle hash and are kept apart by their amounts, 5, 6 and 8, because
  // the set refuses repeats.
  s.create_coin.insert(NewCoin{filled<32>(0x44), 5, a.nil()});
  s.create_coin.insert(NewCoin{filled<32>(0x44), 6, atom(a, {})});
  s.create_coin.insert(NewCoin{filled<32>(0x44), 8, atom(a, {0xab})});
  s.agg_sig_me.emplace_back(atom(a, std::vector<uint8_t>(48, 0x55)), atom(a, {0x01, 0x02}));
  s.agg_sig_parent_puzzle.emplace_back(atom(a, std::vector<uint8_t>(key_size, 0x66)), a.nil());
  s.flags = ELIGIBLE_FOR_DEDUP;
  b.spends.push_back(std::move(s));
  b.reserve_fee = 9;
  b.height_absolute = 10;
  b.before_height_absolute = 11;
  b.agg_sig_unsafe.emplace_back(atom(a, std::vector<uint8_t>(48, 0x77)), atom(a, {0x03}));
  b.cost = 12;
  // 2^100 does not fit in 64 bits, so a copy that narrowed the amount would lose it.
  b.removal_amount = uint128_t(1) << 100;
  b.addition_amount = 13;
  return b;
}

TEST(SpendBundleConditions, ToOwnedCopiesEveryField) {
  veriz::Allocator a;
  const SpendBundleConditions out = to_owned(example(a, 32, 48), a);
  ASSERT_EQ(out.spends.size(), 1u);
  const Spend& s = out.spends[0];
  EXPECT_EQ(s.coin_id, Bytes32(filled<32>(0x33)));
  EXPECT_EQ(s.parent_id, Bytes32(filled<32>(0x11)));
  EXPECT_EQ(s.puzzle_hash, Bytes32(filled<32>(0x22)));
  EXPECT_EQ(s.coin_amount, 7u);
  EXPECT_EQ(s.height_relative, 1u);
  EXPECT_EQ(s.seconds_relative, std::nullopt);
  EXPECT_EQ(s.before_seconds_relative, 2u);
  EXPECT_EQ(s.birth_height, 3u);
  EXPECT_EQ(s.birth_seconds, std::nullopt);
  // Only the nil node is "no hint": an empty atom is an empty hint.
  const CreatedCoins coins = {{Bytes32(filled<32>(0x44)), 5, std::nullopt},
                              {Bytes32(filled<32>(0x44)), 6, Bytes()},
                              {Bytes32(filled<32>(0x44)), 8, Bytes::from_slice(std::vector<uint8_t>{0xab})}};
  EXPECT_EQ(s.create_coin, coins);
  const AggSigPairs me = {{Bytes48(filled<48>(0x55)), Bytes::from_slice(std::vector<uint8_t>{0x01, 0x02})}};
  EXPECT_EQ(s.agg_sig_me, me);
  const AggSigPairs parent_puzzle = {{Bytes48(filled<48>(0x66)), Bytes()}};
  EXPECT_EQ(s.agg_sig_parent_puzzle, parent_puzzle);
  // example() adds nothing to these five lists, so a pair that landed in the wrong list would show
  // up here.
  for (const AggSigPairs* empty : {&s.agg_sig_parent, &s.agg_sig_puzzle, &s.agg_sig_amount, &s.agg_sig_puzzle_amount,
                                   &s.agg_sig_parent_amount}) {
    EXPECT_TRUE(empty->empty());
  }
  EXPECT_EQ(s.flags, ELIGIBLE_FOR_DEDUP);

  EXPECT_EQ(out.reserve_fee, 9u);
  EXPECT_EQ(out.height_absolute, 10u);
  EXPECT_EQ(out.seconds_absolute, 0u);
  EXPECT_EQ(out.before_height_absolute, 11u);
  EXPECT_EQ(out.before_seconds_absolute, std::nullopt);
  const AggSigPairs unsafe = {{Bytes48(filled<48>(0x77)), Bytes::from_slice(std::vector<uint8_t>{0x03})}};
  EXPECT_EQ(out.agg_sig_unsafe, unsafe);
  EXPECT_EQ(out.cost, 12u);
  EXPECT_TRUE(out.removal_amount == u128(1) << 100);
  EXPECT_TRUE(out.addition_amount == 13);
}

// Atoms of the wrong size panic; of several, the first in record order is the one reported.
TEST(SpendBundleConditions, ToOwnedReportsTheFirstBadAtom) {
  struct Case {
    size_t parent_size, key_size;
    const char* message;
  };
  // The third row has two bad atoms, a 33-byte parent and an empty key. The expected text gives
  // 33, because the parent is converted before the signature keys.
  for (const Case& c : {Case{31, 48, "invalid atom, expected 32 bytes (got 31)"},
                        Case{32, 47, "invalid atom, expected 48 bytes (got 47)"},
                        Case{33, 0, "invalid atom, expected 32 bytes (got 33)"}}) {
    veriz::Allocator a;
    NodeSpendBundleConditions in = example(a, c.parent_size, c.key_size);
    try {
      (void)to_owned(std::move(in), a);
      // Reached only when to_owned() returns normally; without it a row that raised no panic would
      // pass.
      ADD_FAILURE() << c.message;
    } catch (const zarn::Panic& p) {
      EXPECT_STREQ(p.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace zarn::consensus
