// Bytes and FixedBytes<N>.
#include <gtest/gtest.h>

#include "zarn/platform/panic.h"
#include "zarn/protocol/bytes.h"

namespace zarn {
namespace {

using Kind = StreamableError::Kind;
// The result is dereferenced unchecked, so callers must pass valid hex.
std::vector<uint8_t> unhex(std::string_view h) { return *hex_decode(h); }
template <typename T>
std::string wire_hex(const T& v) { return hex_encode(*to_bytes(v)); }

TEST(Bytes, WireForm) {
  EXPECT_EQ(wire_hex(Bytes()), "00000000");
  EXPECT_EQ(wire_hex(Bytes{1, 2, 3}), "00000003010203");
  EXPECT_EQ(*from_bytes<Bytes>(unhex("00000003010203")), (Bytes{1, 2, 3}));
  // The length says 3 but one byte follows; in the next case even the four-byte length is cut
  // short.
  EXPECT_EQ(from_bytes<Bytes>(unhex("0000000301")).error(), Kind::UnexpectedEndOfBuffer);
  EXPECT_EQ(from_bytes<Bytes>(unhex("000000")).error(), Kind::UnexpectedEndOfBuffer);
  // The digest covers the wire form, length prefix included, not just the content.
  EXPECT_EQ(get_hash(Bytes{1, 2, 3}), sha256(unhex("00000003010203")));
}

TEST(Bytes, TextAndJsonText) {
  EXPECT_EQ(to_text(Bytes()), "");
  EXPECT_EQ(to_text(Bytes{0xab, 0x01}), "ab01");
  EXPECT_EQ(Bytes().to_json_text(), "0x");
  EXPECT_EQ((Bytes{1, 2, 3}).to_json_text(), "0x010203");
}

TEST(Bytes, HashFeedCarriesLength) {
  SipHasher13 h;
  Streamable<Bytes>::hash(Bytes{0xab}, h);
  // This feed is not the wire form: the length is 8 bytes, least significant first, where the wire
  // uses 4 bytes, most significant first.
  EXPECT_EQ(h.finish(), siphash13(0, 0, unhex("0100000000000000ab")));
}

TEST(FixedBytes, WireForm) {
  Bytes32 b;
  for (size_t i = 0; i < 32; ++i) b[i] = uint8_t(i);
  // The size is fixed by the type, so no length prefix is written and 32 bytes stay 32.
  EXPECT_EQ(to_bytes(b)->size(), 32u);
  EXPECT_EQ(*from_bytes<Bytes32>(*to_bytes(b)), b);
  EXPECT_EQ(from_bytes<Bytes32>(std::vector<uint8_t>(31)).error(), Kind::UnexpectedEndOfBuffer);
  EXPECT_EQ(to_text(b), "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  EXPECT_EQ(to_text(Bytes100()).size(), 200u);
  EXPECT_EQ(to_bytes(Bytes48())->size(), 48u);
  SipHasher13 h;
  Streamable<Bytes48>::hash(Bytes48(), h);
  // 0x30 is 48: the in-memory hash feed carries a length even for a fixed size, although the wire
  // form has none. The resize appends 48 zero bytes as the content.
  std::vector<uint8_t> feed = unhex("3000000000000000");
  feed.resize(8 + 48);
  EXPECT_EQ(h.finish(), siphash13(0, 0, feed));
}

TEST(FixedBytes, FromSliceAndAtom) {
  EXPECT_FALSE(Bytes32::from_slice(std::vector<uint8_t>(31)));
  EXPECT_TRUE(Bytes32::from_slice(std::vector<uint8_t>(32)));
  EXPECT_EQ(Bytes32::from_atom(std::vector<uint8_t>(32, 7))[31], 7);
  // A wrong length makes `from_slice` return an empty result, but `from_atom` panics. FAIL is
  // reached only if nothing was thrown.
  try {
    (void)Bytes32::from_atom(std::vector<uint8_t>(5));
    FAIL() << "no panic";
  } catch (const Panic& p) {
    EXPECT_STREQ(p.what(), "invalid atom, expected 32 bytes (got 5)");
  }
}

TEST(JsonText, Bytes) {
  EXPECT_EQ(*bytes_from_json_text("0x"), Bytes());
  EXPECT_EQ(*bytes_from_json_text("0xABCDEF"), (Bytes{0xab, 0xcd, 0xef}));
  // Upper-case digits are accepted on input, but the text written back is lower case.
  EXPECT_EQ(bytes_from_json_text("0xABCDEF")->to_json_text(), "0xabcdef");
  // The prefix is case-sensitive, and input too short to hold it gets the same error.
  EXPECT_EQ(bytes_from_json_text("0X00").error(), "bytes object is expected to start with 0x");
  EXPECT_EQ(bytes_from_json_text("00").error(), "bytes object is expected to start with 0x");
  EXPECT_EQ(bytes_from_json_text("0").error(), "bytes object is expected to start with 0x");
  EXPECT_EQ(bytes_from_json_text("0x1").error(), "invalid hex");
  EXPECT_EQ(bytes_from_json_text("0x123").error(), "invalid hex");
  EXPECT_EQ(bytes_from_json_text("0xzz").error(), "invalid hex");
  // Two non-ASCII bytes make an even count, so the digits themselves are refused here, not an odd
  // length.
  EXPECT_EQ(bytes_from_json_text("0x\xc3\xa9").error(), "invalid hex");
}

TEST(JsonText, FixedBytes) {
  const std::string ok = "0x" + std::string(64, 'a');
  EXPECT_EQ(fixed_bytes_from_json_text<32>(ok)->to_json_text(), ok);
  EXPECT_EQ(fixed_bytes_from_json_text<32>("0x").error(), "invalid length 0 expected 32");
  // 62 digits decode to 31 bytes; the length in the message counts bytes, not characters.
  EXPECT_EQ(fixed_bytes_from_json_text<32>("0x" + std::string(62, '0')).error(), "invalid length 31 expected 32");
  std::string g = ok;
  // Replacing one digit keeps the length right, so only the digit check can fail.
  g[10] = 'g';
  EXPECT_EQ(fixed_bytes_from_json_text<32>(g).error(), "invalid hex");
  EXPECT_TRUE(fixed_bytes_from_json_text<100>("0x" + std::string(200, 'F')).ok());
  EXPECT_EQ(fixed_bytes_from_json_text<100>("0x" + std::string(198, '0')).error(), "invalid length 99 expected 100");
  // The prefix is checked before the digits, the digits before the length.
  EXPECT_EQ(fixed_bytes_from_json_text<32>("1x0").error(), "bytes object is expected to start with 0x");
}

}  // namespace
}  // namespace zarn
