/*
 * Checks hex encoding and decoding against independent references: fixed literals, snprintf for
 * each byte value, and a plain branching digit function for every pair of characters. The tests
 * share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "zarn/platform/hex.h"

namespace {

TEST(Hex, EncodeLowercase) {
  const uint8_t b[] = {0x00, 0xab, 0xCD, 0xff, 0x10};
  EXPECT_EQ(zarn::hex_encode(b), "00abcdff10");
  EXPECT_EQ(zarn::hex_encode({}), "");
}

TEST(Hex, EncodeEveryByte) {
  std::vector<uint8_t> all(256);
  std::string want;
  for (int b = 0; b < 256; ++b) {
    all[size_t(b)] = uint8_t(b);
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    want += two;
  }
  EXPECT_EQ(zarn::hex_encode(all), want);
  // The prefix shows that hex_append keeps what the string already holds.
  std::string out = "0x";
  zarn::hex_append(out, all);
  EXPECT_EQ(out, "0x" + want);
}

TEST(Hex, DecodeEitherCase) {
  auto d = zarn::hex_decode("ABcdEf09");
  ASSERT_TRUE(d);
  EXPECT_EQ(*d, (std::vector<uint8_t>{0xab, 0xcd, 0xef, 0x09}));
  EXPECT_EQ(zarn::hex_decode("")->size(), 0u);
}

TEST(Hex, DecodeRefusesBadInput) {
  EXPECT_FALSE(zarn::hex_decode("1"));
  EXPECT_FALSE(zarn::hex_decode("0g"));
  // Two bytes, so the length is even and the refusal comes from the digit check.
  EXPECT_FALSE(zarn::hex_decode("\xc3\xa9"));  // non-ASCII is never a digit
  // A 0x prefix is not skipped: the x is refused like any other non-digit.
  EXPECT_FALSE(zarn::hex_decode("0x00"));
}

// Every pair of byte values, and a bad character after a long run of good ones (the check is made
// once, at the end).
TEST(Hex, DecodeEveryDigitPair) {
  auto digit = [](int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      // The array has no terminator and may contain zero bytes, so the view below is given its
      // length explicitly.
      const char text[2] = {char(a), char(b)};
      const auto d = zarn::hex_decode(std::string_view(text, 2));
      if (digit(a) < 0 || digit(b) < 0) {
        EXPECT_FALSE(d) << a << " " << b;
      } else {
        ASSERT_TRUE(d) << a << " " << b;
        EXPECT_EQ(*d, std::vector<uint8_t>{uint8_t(digit(a) * 16 + digit(b))});
      }
    }
  }
  std::string long_text(4000, 'a');
  EXPECT_TRUE(zarn::hex_decode(long_text));
  long_text[3999] = 'x';
  EXPECT_FALSE(zarn::hex_decode(long_text));
}

}  // namespace
