// Example records over byte strings: the Coin vectors, every field kind together,
// tuples as list elements, and a leaf with a custom wire form.
#include <gtest/gtest.h>

#include "example_records.h"

namespace zarn::example {
namespace {

using Kind = StreamableError::Kind;
// Returns an empty string when n is zero or negative. The tests use it to spell long hex runs:
// rep("01", 32) is 64 digits, the text of 32 bytes.
std::string rep(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Gives each byte the same value, so swapped or shifted hashes show up at once in a hex dump.
Bytes32 filled(uint8_t b) {
  Bytes32 x;
  for (size_t i = 0; i < 32; ++i) x[i] = b;
  return x;
}

// The size, hex, text and hash expectations below are tied to these exact values, and the Kitchen
// and ToySpend examples embed this coin too.
TestCoin example_coin() { return TestCoin{filled(1), filled(2), 1000}; }

// The values here must differ from those that EveryFieldMattersForEqualityAndHashes writes over
// them, and NestedRecordsText expects several of them literally.
Kitchen example_kitchen() {
  Kitchen k{};
  k.flag = true;
  k.small = 255;
  k.port = 8444;
  k.height = 123456;
  // Larger than 2^32, so a cost cut to 32 bits would not survive the round trip.
  k.cost = 11000000000;
  // Needs more than 64 bits; the low 5 shows that both ends of the number are kept.
  k.weight = (u128(1) << 100) + 5;
  k.name = "zarn \"net\"";
  k.memo = Bytes{0xde, 0xad};
  k.key[0] = 0xc0;
  k.form[99] = 1;
  // Present but zero, which must stay distinct from absent: the flag byte is 01 here and 00 for
  // nullopt.
  k.maybe_height = 0;
  k.maybe_coin = example_coin();
  k.coins = {example_coin(), TestCoin{filled(3), filled(4), 0}};
  // One tuple has no last member and the other has an empty one, so both optional states pass
  // through a list.
  k.create_coin = {{filled(5), 1, std::nullopt}, {filled(6), 2, Bytes{}}};
  k.capabilities = {{1, "1"}, {2, ""}};
  k.heights = {{1, 2}, {}, {3}};
  return k;
}

// The worked example for Coin.
TEST(ExampleRecords, CoinVectors) {
  const TestCoin c = example_coin();
  const auto wire = *to_bytes(c);
  // The amount is written big-endian in eight bytes: 1000 is 0x3e8. With two 32-byte hashes that
  // makes 72 bytes.
  EXPECT_EQ(hex_encode(wire), rep("01", 32) + rep("02", 32) + "00000000000003e8");
  EXPECT_EQ(wire.size(), 72u);
  EXPECT_EQ(get_hash(c), sha256(wire));
  EXPECT_EQ(to_text(c),
            "TestCoin { parent_coin_info: 0101010101010101010101010101010101010101010101010101010101010101, "
            "puzzle_hash: 0202020202020202020202020202020202020202020202020202020202020202, amount: 1000 }");
  // The 88-byte hash feed, through SipHash-1-3 with zero keys; the value was computed
  // independently by platform/tests/siphash_reference.py.
  EXPECT_EQ(python_hash(c), 6122552650182237011);
  EXPECT_EQ(field_count<TestCoin>, 3u);
}

TEST(ExampleRecords, EveryFieldKindRoundTrips) {
  const Kitchen k = example_kitchen();
  const auto wire = *to_bytes(k);
  auto back = from_bytes<Kitchen>(wire);
  // Must stop the test on failure, because the next line dereferences the result.
  ASSERT_TRUE(back.ok()) << back.error().message();
  EXPECT_TRUE(*back == k);
  EXPECT_EQ(get_hash(k), sha256(wire));
  EXPECT_EQ(python_hash(*back), python_hash(k));
  EXPECT_EQ(*to_bytes(*back), wire);
  auto pre = parse_prefix<Kitchen>(wire);
  ASSERT_TRUE(pre.ok());
  EXPECT_EQ(pre->second, wire.size());
}

// Cuts the record at each length from 0 to size - 1, so the end of input falls inside every field
// and between fields.
TEST(ExampleRecords, EveryPrefixFails) {
  const auto wire = *to_bytes(example_kitchen());
  for (size_t n = 0; n < wire.size(); ++n) {
    auto r = from_bytes<Kitchen>(std::span(wire.data(), n));
    ASSERT_FALSE(r.ok()) << n;
    EXPECT_EQ(r.error(), Kind::UnexpectedEndOfBuffer) << n;
  }
  // One spare byte separates the two entry points: from_bytes insists on using all the input,
  // while parse_prefix accepts it and reports how much it consumed.
  auto extra = wire;
  extra.push_back(0);
  EXPECT_EQ(from_bytes<Kitchen>(extra).error().message(), "input buffer too large");
  EXPECT_EQ(parse_prefix<Kitchen>(extra)->second, wire.size());
}

TEST(ExampleRecords, EveryFieldMattersForEqualityAndHashes) {
  const Kitchen base = example_kitchen();
  // One copy per mutation below. A copy left unchanged would equal base and fail, so a new field
  // needs both a higher count and its own line.
  std::vector<Kitchen> variants(16, base);
  variants[0].flag = false;
  variants[1].small = 0;
  variants[2].port = 1;
  variants[3].height = 1;
  variants[4].cost = 1;
  variants[5].weight = 1;
  variants[6].name = "x";
  variants[7].memo = Bytes{};
  variants[8].key[1] = 1;
  variants[9].form[0] = 1;
  variants[10].maybe_height = std::nullopt;  // absent vs present zero
  variants[11].maybe_coin->amount = 1;
  variants[12].coins.pop_back();
  // Same elements in another order: lists compare and hash by position.
  std::swap(variants[13].create_coin[0], variants[13].create_coin[1]);
  variants[14].capabilities[1] = {2, "2"};
  variants[15].heights[1] = {0};
  for (size_t i = 0; i < variants.size(); ++i) {
    EXPECT_FALSE(variants[i] == base) << i;
    EXPECT_NE(get_hash(variants[i]), get_hash(base)) << i;
    EXPECT_NE(python_hash(variants[i]), python_hash(base)) << i;
  }
}

// 32 bytes of hash, 8 of amount and 1 flag give 41. A present but empty byte string adds its
// 4-byte length, giving 45; offset 40 is where the flag sits.
TEST(ExampleRecords, CreateCoinTupleSizes) {
  using CreateCoin = std::tuple<Bytes32, uint64_t, std::optional<Bytes>>;
  EXPECT_EQ(to_bytes(CreateCoin{filled(1), 1, std::nullopt})->size(), 41u);
  const auto with_empty = *to_bytes(CreateCoin{filled(1), 1, Bytes{}});
  EXPECT_EQ(with_empty.size(), 45u);
  EXPECT_EQ(hex_encode(std::span(with_empty).subspan(40)), "0100000000");
  EXPECT_EQ(to_text(CreateCoin{filled(0xab), 7, Bytes{1}}), "(" + rep("ab", 32) + ", 7, Some(01))");
}

// An empty byte string prints as nothing, yet its separator stays, hence the ", )" ending.
TEST(ExampleRecords, AggSigTextWithEmptyMessage) {
  Renamed r{3, {{Bytes48(), Bytes{}}}};
  const std::string t = to_text(r);
  EXPECT_EQ(t.substr(0, 28), "PyRenamed { a: 3, agg_sig: [");
  EXPECT_EQ(t.substr(t.size() - 6), ", )] }");
}

TEST(ExampleRecords, NestedRecordsText) {
  Kitchen k = example_kitchen();
  const std::string t = to_text(k);
  EXPECT_NE(t.find("maybe_height: Some(0), maybe_coin: Some(TestCoin { parent_coin_info: 0101"), std::string::npos);
  EXPECT_NE(t.find("name: \"zarn \\\"net\\\"\""), std::string::npos);
  EXPECT_NE(t.find("memo: dead,"), std::string::npos);
  // This is 2^100 + 5 in decimal.
  EXPECT_NE(t.find("weight: 1267650600228229401496703205381,"), std::string::npos);
  EXPECT_NE(t.find("capabilities: [(1, \"1\"), (2, \"\")]"), std::string::npos);
  EXPECT_NE(t.find("heights: [[1, 2], [], [3]] }"), std::string::npos);
}

TEST(ExampleRecords, CustomWireFormLeaf) {
  ToySpend s{example_coin(), ToyProgram{Bytes{0x02, 0xaa, 0xbb}}, ToyProgram{Bytes{0x00}}};
  const auto wire = *to_bytes(s);
  // Coin 72, puzzle 3, option flag 1, solution 1. The program bytes follow the coin directly, with
  // no length word in front.
  EXPECT_EQ(wire.size(), 72u + 3 + 1 + 1);
  EXPECT_EQ(hex_encode(std::span(wire).subspan(72)), "02aabb0100");
  auto back = from_bytes<ToySpend>(wire);
  ASSERT_TRUE(back.ok());
  EXPECT_TRUE(*back == s);
  EXPECT_EQ(get_hash(s), sha256(wire));
  EXPECT_NE(to_text(s).find("puzzle: Program(02aabb), solution: Some(Program(00)) }"), std::string::npos);
  auto cut = wire;
  cut.resize(73);  // the program claims 3 bytes, only 1 is there
  EXPECT_EQ(from_bytes<ToySpend>(cut).error(), Kind::UnexpectedEndOfBuffer);
}

}  // namespace
}  // namespace zarn::example
