/*
 * Checks a coin's amount encoding, its id, its digest, its wire size and its text form against
 * fixed expected values. Most cases start from one coin with constant hashes, where only the
 * amount varies.
 */
#include "zarn/protocol/coin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zarn/platform/hex.h"

namespace zarn {
namespace {

Coin example(uint64_t amount) {
  Coin c;
  for (size_t i = 0; i < 32; ++i) {
    c.parent_coin_info[i] = 0x01;
    c.puzzle_hash[i] = 0x02;
  }
  c.amount = amount;
  return c;
}

TEST(CoinTest, AmountBytesAreTheShortestSignedForm) {
  // A leading 00 appears when the top bit of the first byte is set, since the number would
  // otherwise read as negative: 127 is 7f, 128 is 0080. Zero has no bytes at all.
  const struct {
    uint64_t amount;
    std::string hex;
  } cases[] = {
      {0, ""},
      {1, "01"},
      {127, "7f"},
      {128, "0080"},
      {255, "00ff"},
      {256, "0100"},
      {32767, "7fff"},
      {32768, "008000"},
      {0x7FFFFFFFFFFFFFFFull, "7fffffffffffffff"},
      {0x8000000000000000ull, "008000000000000000"},
      {0xFFFFFFFFFFFFFFFFull, "00ffffffffffffffff"},
  };
  for (const auto& c : cases) {
    // Eight bytes of amount plus one possible sign byte.
    uint8_t out[9];
    const size_t n = coin_amount_bytes(c.amount, out);
    EXPECT_EQ(hex_encode({out, n}), c.hex) << c.amount;
  }
}

TEST(CoinTest, WorkedExample) {
  const Coin c = example(1000);
  EXPECT_EQ(hex_encode(c.coin_id()), "aad58c47f39d4490b13c9e1eb3908a4818c57a8fdac68357da0a4673e69ccce9");
  EXPECT_EQ(hex_encode(example(0).coin_id()), "f818afd37a6dc3bc92fb44731011277006db4efa6e9023cd7468c02335d22a4d");
  EXPECT_EQ(hex_encode(get_hash(c)), "6c0874afbf7302fbd7be8be4eb3233afc05ca6b54f32befb9fb3a49f62f3827b");
  auto wire = to_bytes(c);
  ASSERT_TRUE(wire.ok());
  // Two 32-byte hashes and an 8-byte amount.
  EXPECT_EQ(wire->size(), 72u);
  EXPECT_EQ(to_text(c),
            "Coin { parent_coin_info: 0101010101010101010101010101010101010101010101010101010101010101, "
            "puzzle_hash: 0202020202020202020202020202020202020202020202020202020202020202, amount: 1000 }");
}

}  // namespace
}  // namespace zarn
