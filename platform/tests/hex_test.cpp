#include <gtest/gtest.h>

#include "zarn/platform/hex.h"

namespace {

TEST(Hex, EncodeLowercase) {
  const uint8_t b[] = {0x00, 0xab, 0xCD, 0xff, 0x10};
  EXPECT_EQ(zarn::hex_encode(b), "00abcdff10");
  EXPECT_EQ(zarn::hex_encode({}), "");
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
  EXPECT_FALSE(zarn::hex_decode("\xc3\xa9"));  // non-ASCII is never a digit
  EXPECT_FALSE(zarn::hex_decode("0x00"));
}

}  // namespace
