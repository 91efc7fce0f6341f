#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "zarn/platform/siphash.h"

namespace {

// Vectors computed once by tests/siphash_reference.py, an independent model of the paper's
// algorithm that itself checks the paper's SipHash-2-4 example (key 00..0f, message 00..0e).
struct Vector {
  size_t len;
  uint64_t h24_key;
  uint64_t h13_key;
  uint64_t h13_zero;
};
const Vector kVectors[] = {
    {0, 0x726fdb47dd0e0e31, 0xabac0158050fc4dc, 0xd1fba762150c532c},
    {1, 0x74f839c593dc67fd, 0xc9f49bf37d57ca93, 0x68a914128e01e473},
    {7, 0xab0200f58b01d137, 0xd3927d989bb11140, 0x2f098ab0c751325a},
    {8, 0x93f5f5799a932462, 0x369095118d299a8e, 0xead411e67ebe2eea},
    {9, 0x9e0082df0ba9e4b0, 0x25a48eb36c063de4, 0x75927f9d95124362},
    {15, 0xa129ca6149be45e5, 0xd320d86d2a519956, 0xf30eb725bb91c9ea},
    {16, 0x3f2acc7f57c29bdb, 0xcc4fdd1a7d908b66, 0x8972188433a5c5b7},
    {63, 0x958a324ceb064572, 0x9d199062b7bbb3a8, 0x385d3e39e5f37359},
};
constexpr uint64_t kK0 = 0x0706050403020100ULL, kK1 = 0x0f0e0d0c0b0a0908ULL;  // key bytes 00..0f

std::vector<uint8_t> counting(size_t n) {
  std::vector<uint8_t> v(n);
  std::iota(v.begin(), v.end(), uint8_t(0));
  return v;
}

TEST(SipHash, PaperAndReferenceVectors) {
  for (const auto& v : kVectors) {
    auto msg = counting(v.len);
    zarn::SipHasher24 h24(kK0, kK1);
    h24.write(msg);
    EXPECT_EQ(h24.finish(), v.h24_key) << v.len;
    EXPECT_EQ(zarn::siphash13(kK0, kK1, msg), v.h13_key) << v.len;
    EXPECT_EQ(zarn::siphash13(0, 0, msg), v.h13_zero) << v.len;
  }
}

// Short integer writes and byte writes in any split give the hash of the concatenation.
TEST(SipHash, StreamingSplitsDoNotMatter) {
  auto msg = counting(63);
  const uint64_t want = zarn::siphash13(kK0, kK1, msg);
  for (size_t step = 1; step <= 17; ++step) {
    zarn::SipHasher13 h(kK0, kK1);
    for (size_t at = 0; at < msg.size(); at += step) h.write(msg.data() + at, std::min(step, msg.size() - at));
    EXPECT_EQ(h.finish(), want) << step;
  }
  // 1 + 2 + 4 + 8 bytes repeated: every tail position meets every write size.
  zarn::SipHasher13 h(kK0, kK1);
  size_t at = 0;
  while (at + 15 <= msg.size()) {
    h.write_u8(msg[at]);
    h.write_u16(uint16_t(msg[at + 1] | msg[at + 2] << 8));
    h.write_u32(uint32_t(msg[at + 3]) | uint32_t(msg[at + 4]) << 8 | uint32_t(msg[at + 5]) << 16 |
                uint32_t(msg[at + 6]) << 24);
    uint64_t x = 0;
    for (int i = 0; i < 8; ++i) x |= uint64_t(msg[at + 7 + i]) << (8 * i);
    h.write_u64(x);
    at += 15;
  }
  h.write(msg.data() + at, msg.size() - at);
  EXPECT_EQ(h.finish(), want);
}

TEST(SipHash, FinishLeavesStateUsable) {
  auto msg = counting(16);
  zarn::SipHasher13 h;
  h.write(msg.data(), 8);
  (void)h.finish();
  h.write(msg.data() + 8, 8);
  EXPECT_EQ(h.finish(), 0x8972188433a5c5b7u);
}

}  // namespace
