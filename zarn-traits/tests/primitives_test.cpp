// Cursor, errors, primitives and the class-level operations.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <limits>

#include "test_util.h"

namespace zarn {
namespace {

using test::parse_error;
using test::siphash_bytes;
using test::siphash_of;
using test::unhex;
using test::wire_hex;
using Kind = StreamableError::Kind;

TEST(StreamableError, KindsTagsAndTexts) {
  const std::pair<Kind, const char*> table[] = {
      {Kind::InvalidBoolEncoding, "invalid bool encoding"},
      {Kind::InvalidOptionalEncoding, "invalid optional encoding"},
      {Kind::UnexpectedEndOfBuffer, "unexpected end of buffer"},
      {Kind::InvalidStringEncoding, "invalid string encoding"},
      {Kind::InputBufferTooLarge, "input buffer too large"},
      {Kind::SequenceTooLarge, "sequence too large"},
      {Kind::InvalidEnumValue, "invalid enum value"},
      {Kind::InvalidKespSerialization, "invalid KESP serialization"},
  };
  uint8_t tag = 0;
  for (const auto& [kind, text] : table) {
    StreamableError e(kind);
    EXPECT_EQ(e.tag(), tag++);
    EXPECT_EQ(e.message(), text);
  }
  auto custom = StreamableError::custom("BLS Error BadEncoding");
  EXPECT_EQ(custom.tag(), 8);
  EXPECT_EQ(custom.kind(), Kind::CustomMessage);
  EXPECT_EQ(custom.message(), "BLS Error BadEncoding");
  EXPECT_EQ(custom, StreamableError::custom("BLS Error BadEncoding"));
  EXPECT_FALSE(custom == StreamableError::custom("other"));
  EXPECT_FALSE(custom == StreamableError(Kind::UnexpectedEndOfBuffer));
  // The carried text is owned: copies are independent and keep it, moves hand it over.
  StreamableError copy = custom;
  EXPECT_EQ(copy.message(), "BLS Error BadEncoding");
  copy = StreamableError::custom("other");
  EXPECT_EQ(custom.message(), "BLS Error BadEncoding");
  copy = custom;
  EXPECT_EQ(copy, custom);
  StreamableError plain(Kind::InvalidEnumValue);
  plain = copy;
  EXPECT_EQ(plain.message(), "BLS Error BadEncoding");
  StreamableError moved = std::move(copy);
  EXPECT_EQ(moved.message(), "BLS Error BadEncoding");
  ParseResult<uint64_t> r = Err(StreamableError::custom("carried"));
  ParseResult<uint64_t> r2 = r;
  EXPECT_EQ(std::move(r2).error().message(), "carried");
  EXPECT_EQ(StreamableError::custom("").message(), "");
}

// set_error ends what the result held (an owned value or an owned error text) and holds the new
// error; the leak checker of the sanitizer build sees a value or text that is not freed.
TEST(StreamableError, SetErrorReplacesValueOrError) {
  Result<std::string, StreamableError> r(std::in_place, 64, 'v');
  ASSERT_TRUE(r.ok());
  r.set_error(StreamableError::custom(std::string(64, 'e')));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), std::string(64, 'e'));
  r.set_error(Kind::InputBufferTooLarge);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), Kind::InputBufferTooLarge);
}

TEST(ParseCursor, ReadBytesFailureLeavesPosition) {
  const auto in = unhex("010203");
  ParseCursor c(in);
  auto a = read_bytes(c, 2);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a->size(), 2u);
  EXPECT_EQ(c.position, 2u);
  auto b = read_bytes(c, 2);
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(b.error(), Kind::UnexpectedEndOfBuffer);
  EXPECT_EQ(c.position, 2u);
  EXPECT_TRUE(read_bytes(c, 1).ok());
  EXPECT_TRUE(c.at_end());
  EXPECT_TRUE(read_bytes(c, 0).ok());
  // A count near 2^64 must not wrap the bounds check.
  EXPECT_FALSE(read_bytes(c, std::numeric_limits<uint64_t>::max()).ok());
}

TEST(Primitives, IntegersAreBigEndian) {
  EXPECT_EQ(wire_hex(uint8_t(0xab)), "ab");
  EXPECT_EQ(wire_hex(uint16_t(0x0102)), "0102");
  EXPECT_EQ(wire_hex(uint32_t(0x01020304)), "01020304");
  EXPECT_EQ(wire_hex(uint64_t(1000)), "00000000000003e8");
  EXPECT_EQ(wire_hex(u128(1)), "00000000000000000000000000000001");
  EXPECT_EQ(wire_hex(u128(1) << 64), "00000000000000010000000000000000");
  test::expect_round_trip(uint16_t(65535));
  test::expect_round_trip(std::numeric_limits<uint64_t>::max());
  test::expect_round_trip(~u128(0));
  EXPECT_EQ(*from_bytes<u128>(unhex("00000000000000010000000000000002")), (u128(1) << 64) + 2);
}

TEST(Primitives, IntegerHashFeedIsLittleEndian) {
  EXPECT_EQ(siphash_of(uint16_t(0x0102)), siphash_bytes("0201"));
  EXPECT_EQ(siphash_of(uint32_t(0x01020304)), siphash_bytes("04030201"));
  EXPECT_EQ(siphash_of(uint64_t(1000)), siphash_bytes("e803000000000000"));
  EXPECT_EQ(siphash_of((u128(1) << 64) + 2), siphash_bytes("02000000000000000100000000000000"));
  EXPECT_EQ(siphash_of(true), siphash_bytes("01"));
}

TEST(Primitives, IntegerText) {
  EXPECT_EQ(to_text(uint8_t(0)), "0");
  EXPECT_EQ(to_text(uint64_t(18446744073709551615ull)), "18446744073709551615");
  EXPECT_EQ(to_text(~u128(0)), "340282366920938463463374607431768211455");
  EXPECT_EQ(to_text(u128(0)), "0");
}

TEST(Primitives, ShortInputIsEndOfBuffer) {
  EXPECT_EQ(parse_error<uint32_t>(""), Kind::UnexpectedEndOfBuffer);
  EXPECT_EQ(parse_error<uint32_t>("010203"), Kind::UnexpectedEndOfBuffer);
  EXPECT_EQ(parse_error<u128>("00"), Kind::UnexpectedEndOfBuffer);
  EXPECT_EQ(parse_error<bool>(""), Kind::UnexpectedEndOfBuffer);
}

TEST(Primitives, Bool) {
  EXPECT_EQ(wire_hex(false), "00");
  EXPECT_EQ(wire_hex(true), "01");
  EXPECT_EQ(*from_bytes<bool>(unhex("00")), false);
  EXPECT_EQ(*from_bytes<bool>(unhex("01")), true);
  EXPECT_EQ(parse_error<bool>("02").message(), "invalid bool encoding");
  EXPECT_EQ(parse_error<bool>("ff"), Kind::InvalidBoolEncoding);
  EXPECT_EQ(to_text(true), "true");
  EXPECT_EQ(to_text(false), "false");
}

TEST(Primitives, String) {
  EXPECT_EQ(wire_hex(std::string()), "00000000");
  EXPECT_EQ(wire_hex(std::string("abc")), "00000003616263");
  test::expect_round_trip(std::string("h\xc3\xa9llo \xf0\x9f\x98\x80"));
  EXPECT_EQ(parse_error<std::string>("00000002fffe").message(), "invalid string encoding");
  // The count is checked before the bytes are validated.
  EXPECT_EQ(parse_error<std::string>("00000005fffefdfc"), Kind::UnexpectedEndOfBuffer);
  EXPECT_EQ(parse_error<std::string>("000000"), Kind::UnexpectedEndOfBuffer);
  EXPECT_EQ(siphash_of(std::string("ab")), siphash_bytes("6162ff"));
  EXPECT_EQ(siphash_of(std::string()), siphash_bytes("ff"));
}

TEST(Utf8, StrictValidation) {
  auto valid = [](std::string_view hex) { return is_valid_utf8(unhex(hex)); };
  EXPECT_TRUE(valid(""));
  EXPECT_TRUE(valid("7f"));
  EXPECT_TRUE(valid("c2a0"));
  EXPECT_TRUE(valid("e0a080"));
  EXPECT_TRUE(valid("ed9fbf"));        // U+D7FF
  EXPECT_TRUE(valid("ee8080"));        // U+E000
  EXPECT_TRUE(valid("f0908080"));      // U+10000
  EXPECT_TRUE(valid("f48fbfbf"));      // U+10FFFF
  EXPECT_TRUE(valid("41424344454647484950c3a9"));  // ASCII run, then a 2-byte sequence
  EXPECT_FALSE(valid("80"));           // lone continuation
  EXPECT_FALSE(valid("c080"));         // overlong NUL
  EXPECT_FALSE(valid("c1bf"));         // overlong
  EXPECT_FALSE(valid("e08080"));       // overlong 3-byte
  EXPECT_FALSE(valid("eda080"));       // surrogate U+D800
  EXPECT_FALSE(valid("edbfbf"));       // surrogate U+DFFF
  EXPECT_FALSE(valid("f08f8080"));     // overlong 4-byte
  EXPECT_FALSE(valid("f4908080"));     // above U+10FFFF
  EXPECT_FALSE(valid("f5808080"));
  EXPECT_FALSE(valid("c328"));         // bad continuation
  EXPECT_FALSE(valid("e282"));         // truncated
  EXPECT_FALSE(valid("4142434445464748e282"));
}

TEST(Text, StringEscapes) {
  EXPECT_EQ(to_text(std::string("net")), "\"net\"");
  EXPECT_EQ(to_text(std::string("a\"b\\c\td\ne\rf'g")), "\"a\\\"b\\\\c\\td\\ne\\rf'g\"");
  EXPECT_EQ(to_text(std::string("\0x", 2)), "\"\\0x\"");
  EXPECT_EQ(to_text(std::string("\x01\x7f")), "\"\\u{1}\\u{7f}\"");
  EXPECT_EQ(to_text(std::string("h\xc3\xa9")), "\"h\xc3\xa9\"");                 // é printable
  EXPECT_EQ(to_text(std::string("e\xcc\x81")), "\"e\\u{301}\"");                // combining acute
  EXPECT_EQ(to_text(std::string("\xc2\x85")), "\"\\u{85}\"");                   // C1 control
  EXPECT_EQ(to_text(std::string("\xef\xbb\xbf")), "\"\\u{feff}\"");             // BOM
  EXPECT_EQ(to_text(std::string("\xf0\x9f\x98\x80")), "\"\xf0\x9f\x98\x80\"");  // emoji printable
}

// UTF-8 of one code point (test helper, written independently of the parser's decoder).
std::string utf8_of(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += char(cp);
  } else if (cp < 0x800) {
    s += char(0xC0 | cp >> 6);
    s += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += char(0xE0 | cp >> 12);
    s += char(0x80 | (cp >> 6 & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  } else {
    s += char(0xF0 | cp >> 18);
    s += char(0x80 | (cp >> 12 & 0x3F));
    s += char(0x80 | (cp >> 6 & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  }
  return s;
}

// One or two characters of each class of the Unicode Character Database 15.0 that the escape
// table is built from, with how the text form must show them (empty: unchanged).
TEST(Text, EscapeTableFollowsTheCharacterDatabase) {
  EXPECT_EQ(unicode_version(), "15.0.0");
  struct Case {
    uint32_t cp;
    const char* escaped;
  };
  const Case cases[] = {
      {0x20, ""},            // the one space separator printed as itself
      {0x7E, ""},            // ASCII
      {0x1F, "\\u{1f}"},     // Cc
      {0x9F, "\\u{9f}"},     // Cc (C1)
      {0xA0, "\\u{a0}"},     // Zs
      {0x3000, "\\u{3000}"}, // Zs
      {0xAD, "\\u{ad}"},     // Cf
      {0x61C, "\\u{61c}"},   // Cf
      {0xE0001, "\\u{e0001}"},  // Cf (language tag)
      {0x2028, "\\u{2028}"},    // Zl
      {0x2029, "\\u{2029}"},    // Zp
      {0x301, "\\u{301}"},      // Mn, Grapheme_Extend
      {0x488, "\\u{488}"},      // Me, Grapheme_Extend
      {0x9BE, "\\u{9be}"},      // Mc, but Grapheme_Extend (Other_Grapheme_Extend)
      {0xFF9E, "\\u{ff9e}"},    // Lm, but Grapheme_Extend
      {0x200C, "\\u{200c}"},    // Cf and Grapheme_Extend
      {0xE0100, "\\u{e0100}"},  // variation selector, Grapheme_Extend
      {0x903, ""},              // Mc, not Grapheme_Extend: printable
      {0x378, "\\u{378}"},      // Cn
      {0xFFFF, "\\u{ffff}"},    // Cn (noncharacter)
      {0x1FFFE, "\\u{1fffe}"},  // Cn (noncharacter)
      {0x10FFFF, "\\u{10ffff}"},  // Cn, the last code point
      {0xE000, "\\u{e000}"},      // Co
      {0xF0000, "\\u{f0000}"},    // Co (plane 15)
      {0xE9, ""},                 // Ll
      {0x4E2D, ""},               // Lo
      {0x5D0, ""},                // Lo, right to left
      {0x1F600, ""},              // So (emoji)
      {0x1FAE8, ""},              // So, assigned in 15.0 (unassigned in 14.0)
      {0x11F00, "\\u{11f00}"},    // Mn (Kawi), assigned in 15.0
  };
  for (const Case& c : cases) {
    const std::string ch = utf8_of(c.cp);
    const std::string want = std::string("\"") + (*c.escaped ? std::string(c.escaped) : ch) + "\"";
    EXPECT_EQ(to_text(ch), want) << std::hex << c.cp;
  }
  // Neighbours of a range edge and a mixed string.
  EXPECT_EQ(to_text(std::string("\u036F\u0370")), "\"\\u{36f}\u0370\"");
  EXPECT_EQ(to_text(std::string("a\u0301 b\u00A0c")), "\"a\\u{301} b\\u{a0}c\"");
}

TEST(ClassOperations, FromBytesNeedsWholeInput) {
  EXPECT_EQ(parse_error<uint16_t>("010203").message(), "input buffer too large");
  auto p = parse_prefix<uint16_t>(unhex("010203"));
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->first, 0x0102);
  EXPECT_EQ(p->second, 2u);
  auto s = parse_prefix<std::string>(unhex("0000000161ffff"));
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->second, 5u);
}

TEST(ClassOperations, GetHashIsSha256OfWireForm) {
  EXPECT_EQ(get_hash(std::string("abc")), sha256(unhex("00000003616263")));
  EXPECT_EQ(get_hash(uint64_t(1)), sha256(unhex("0000000000000001")));
}

TEST(ClassOperations, PythonHashValue) {
  EXPECT_EQ(python_hash_value(~uint64_t(0)), -2);  // -1 is CPython's error value
  EXPECT_EQ(python_hash_value(~uint64_t(0) - 1), -2);
  EXPECT_EQ(python_hash_value(0), 0);
  EXPECT_EQ(python_hash_value(0x8000000000000000ull), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(python_hash(uint8_t(0)), python_hash_value(siphash13(0, 0, unhex("00"))));
}

#if defined(ZARN_WIRE_WIDE_COPIES)
// The wide copy against memcpy, for every length up to well past its masked cases and every
// alignment of either end: the bytes around the destination keep their values, and a source or
// destination that ends right before an unmapped page is read and written without a fault.
TEST(Wire, WideCopiesTouchOnlyTheirBytes) {
  if (!wire::detail::wide_copies_supported()) GTEST_SKIP() << "no AVX-512 BW/VL on this processor";
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  auto* map = static_cast<uint8_t*>(mmap(nullptr, 4 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(map, MAP_FAILED);
  ASSERT_EQ(mprotect(map + page, page, PROT_NONE), 0);
  ASSERT_EQ(mprotect(map + 3 * page, page, PROT_NONE), 0);
  uint8_t* const src_end = map + page;       // the source page ends at an unmapped one
  uint8_t* const dst_end = map + 3 * page;   // so does the destination page
  for (size_t i = 0; i < page; ++i) map[i] = uint8_t(i * 13 + 5);

  for (size_t n = 0; n <= 300; ++n) {
    for (size_t shift = 0; shift < 64; ++shift) {
      const uint8_t* src = src_end - n - (shift % 2 ? 0 : shift);
      uint8_t* dst = dst_end - n - (shift % 2 ? shift : 0);
      std::memset(dst_end - page, 0xA5, page);
      ASSERT_EQ(wire::detail::write_bytes_wide(dst, src, n), dst + n);
      ASSERT_EQ(std::memcmp(dst, src, n), 0) << n << ' ' << shift;
      for (uint8_t* q = dst_end - page; q < dst_end; ++q) {
        if (q < dst || q >= dst + n) {
          ASSERT_EQ(*q, 0xA5) << n << ' ' << shift << ' ' << (q - dst);
        }
      }
    }
  }
  EXPECT_EQ(wire::detail::write_bytes_wide(dst_end, nullptr, 0), dst_end);  // empty: nothing is touched
  munmap(map, 4 * page);
}
#endif

TEST(Wire, LengthPrefixLimit) {
  EXPECT_TRUE(wire::fits_len32(0xFFFFFFFFu));
  EXPECT_FALSE(wire::fits_len32(size_t(1) << 32));
}

}  // namespace
}  // namespace zarn
