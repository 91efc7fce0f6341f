#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "zarn/consensus/merkle_set.h"
#include "zarn/platform/sha256.h"

namespace zarn::consensus {
namespace {

Hash32 value(uint8_t first, uint8_t last = 0) {
  Hash32 h{};
  h[0] = first;
  h[31] = last;
  return h;
}

// SHA-256(30 zero bytes || tl || tr || l || r).
Hash32 middle(uint8_t tl, uint8_t tr, const Hash32& l, const Hash32& r) {
  std::vector<uint8_t> buf(30, 0);
  buf.push_back(tl);
  buf.push_back(tr);
  buf.insert(buf.end(), l.begin(), l.end());
  buf.insert(buf.end(), r.begin(), r.end());
  return zarn::sha256(buf);
}

Hash32 root(std::vector<Hash32> values) { return calculate_merkle_set_root(values); }

TEST(MerkleSet, EmptyAndSingle) {
  EXPECT_EQ(root({}), Hash32{});
  const Hash32 v = value(0x5a, 0x01);
  std::vector<uint8_t> buf{0x01};
  buf.insert(buf.end(), v.begin(), v.end());
  const Hash32 expected = zarn::sha256(buf);
  EXPECT_EQ(root({v}), expected);
  EXPECT_EQ(root({v, v, v, v, v}), expected);
}

TEST(MerkleSet, PairsWhateverTheCommonPrefix) {
  // (x, y) with x holding the 0 bit where they first differ: bit 0, bit 9, bit 255.
  const std::pair<Hash32, Hash32> pairs[] = {
      {value(0x00), value(0x80)},
      {value(0x12, 0x00), [] { Hash32 h = value(0x12); h[1] = 0x40; return h; }()},
      {value(0x77, 0xfe), value(0x77, 0xff)},
  };
  for (const auto& [x, y] : pairs) {
    const Hash32 expected = middle(1, 1, x, y);
    EXPECT_EQ(root({x, y}), expected);
    EXPECT_EQ(root({y, x, y, x}), expected);
  }
}

TEST(MerkleSet, ThreeValues) {
  // x and y share bit 0 (and differ at bit 6); z has bit 0 set.
  const Hash32 x = value(0x00), y = value(0x02), z = value(0x80);
  const Hash32 left = middle(1, 1, x, y);  // reported as type 3, written as 2
  EXPECT_EQ(root({z, y, x}), middle(2, 1, left, z));
  // Mirrored: the lone value on the left.
  const Hash32 a = value(0x01), b = value(0x81), c = value(0xc0);
  EXPECT_EQ(root({c, a, b}), middle(1, 2, a, middle(1, 1, b, c)));
}

TEST(MerkleSet, MiddleNodeUnderASharedBitGainsAnEmptySibling) {
  // All four share bit 0 = 0; bit 1 splits them into two pairs, so the node at depth 1 is an
  // ordinary middle node and depth 0 adds a level with an empty right side.
  const Hash32 a = value(0x00), b = value(0x20), c = value(0x40), d = value(0x60);
  const Hash32 depth1 = middle(2, 2, middle(1, 1, a, b), middle(1, 1, c, d));
  EXPECT_EQ(root({d, c, b, a}), middle(2, 0, depth1, Hash32{}));
  // The same with bit 0 = 1 puts the empty side on the left.
  const Hash32 e = value(0x80), f = value(0xa0), g = value(0xc0), h = value(0xe0);
  const Hash32 depth1b = middle(2, 2, middle(1, 1, e, f), middle(1, 1, g, h));
  EXPECT_EQ(root({e, f, g, h}), middle(0, 2, Hash32{}, depth1b));
}

TEST(MerkleSet, OrderAndRepetitionDoNotMatter) {
  std::mt19937_64 rng(7);
  std::vector<Hash32> values(1000);
  for (Hash32& v : values) {
    for (uint8_t& b : v) b = static_cast<uint8_t>(rng());
  }
  // Some values share long prefixes.
  for (int i = 0; i < 20; ++i) {
    Hash32 v = values[i];
    v[31] ^= 1;
    values.push_back(v);
  }
  const Hash32 expected = root(values);
  std::vector<Hash32> shuffled = values;
  shuffled.insert(shuffled.end(), values.begin(), values.begin() + 100);
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  EXPECT_EQ(root(shuffled), expected);
  EXPECT_NE(root(std::vector<Hash32>(values.begin() + 1, values.end())), expected);
}

}  // namespace
}  // namespace zarn::consensus
