// Parts 1.104 (Option), 1.105 (list), 1.106 (tuple): wire form, digest, hash feed, text, equality.
#include "test_util.h"

namespace zarn {
namespace {

using test::parse_error;
using test::siphash_bytes;
using test::siphash_of;
using test::unhex;
using test::wire_hex;
using Kind = StreamableError::Kind;

TEST(Option, WireForm) {
  EXPECT_EQ(wire_hex(std::optional<uint32_t>()), "00");
  EXPECT_EQ(wire_hex(std::optional<uint32_t>(5)), "0100000005");
  test::expect_round_trip(std::optional<uint32_t>());
  test::expect_round_trip(std::optional<std::string>("x"));
  EXPECT_EQ(*from_bytes<std::optional<uint32_t>>(unhex("0100000005")), std::optional<uint32_t>(5));
}

TEST(Option, BadFlagAndShortInput) {
  EXPECT_EQ(parse_error<std::optional<uint32_t>>("02").message(), "invalid optional encoding");
  EXPECT_EQ(parse_error<std::optional<uint32_t>>("ff00000000"), Kind::InvalidOptionalEncoding);
  EXPECT_EQ(parse_error<std::optional<uint32_t>>("01"), Kind::UnexpectedEndOfBuffer);
  EXPECT_EQ(parse_error<std::optional<uint32_t>>(""), Kind::UnexpectedEndOfBuffer);
}

TEST(Option, AbsentAndPresentZeroDiffer) {
  const std::optional<uint64_t> none, zero(0);
  EXPECT_NE(get_hash(none), get_hash(zero));
  EXPECT_EQ(get_hash(none), sha256(unhex("00")));
  EXPECT_EQ(siphash_of(none), siphash_bytes("0000000000000000"));
  EXPECT_EQ(siphash_of(zero), siphash_bytes("01000000000000000000000000000000"));
  EXPECT_FALSE(field_eq(none, zero));
  EXPECT_TRUE(field_eq(zero, std::optional<uint64_t>(0)));
  EXPECT_EQ(to_text(none), "None");
  EXPECT_EQ(to_text(std::optional<uint32_t>(5)), "Some(5)");
}

TEST(List, WireForm) {
  EXPECT_EQ(wire_hex(std::vector<uint32_t>()), "00000000");
  EXPECT_EQ(wire_hex(std::vector<uint32_t>{1, 2}), "000000020000000100000002");
  EXPECT_EQ(*from_bytes<std::vector<uint32_t>>(unhex("00000000")), std::vector<uint32_t>());
  test::expect_round_trip(std::vector<std::vector<uint32_t>>{{1}, {}, {2, 3}});
  EXPECT_EQ(to_text(std::vector<uint32_t>()), "[]");
  EXPECT_EQ(to_text(std::vector<uint32_t>{1, 2}), "[1, 2]");
  EXPECT_EQ(siphash_of(std::vector<uint16_t>{1, 2}), siphash_bytes("020000000000000001000200"));
}

TEST(List, ShortAndBadElements) {
  EXPECT_EQ(parse_error<std::vector<uint32_t>>("000000"), Kind::UnexpectedEndOfBuffer);
  // A count of 3 with two elements.
  EXPECT_EQ(parse_error<std::vector<uint32_t>>("000000030000000100000002"), Kind::UnexpectedEndOfBuffer);
  // The largest count with nothing after fails at once (nothing is reserved from the count).
  EXPECT_EQ(parse_error<std::vector<uint64_t>>("ffffffff"), Kind::UnexpectedEndOfBuffer);
  EXPECT_EQ(parse_error<std::vector<bool>>("0000000201").message(), "unexpected end of buffer");
  EXPECT_EQ(parse_error<std::vector<bool>>("000000020102"), Kind::InvalidBoolEncoding);
  EXPECT_EQ(parse_error<std::vector<uint8_t>>("0000000101ff"), Kind::InputBufferTooLarge);
}

TEST(List, Equality) {
  using L = std::vector<uint32_t>;
  EXPECT_TRUE(field_eq(L{1, 2}, L{1, 2}));
  EXPECT_FALSE(field_eq(L{1, 2}, L{2, 1}));
  EXPECT_FALSE(field_eq(L{1, 2}, L{1, 2, 3}));
  EXPECT_NE(python_hash(L{1, 2}), python_hash(L{2, 1}));
}

TEST(Tuple, MembersInOrder) {
  using T = std::tuple<uint16_t, std::string>;
  const T t{1, "1"};
  EXPECT_EQ(wire_hex(t), "00010000000131");
  test::expect_round_trip(t);
  EXPECT_EQ(to_text(t), "(1, \"1\")");
  EXPECT_EQ(to_text(std::vector<T>{t, t}), "[(1, \"1\"), (1, \"1\")]");
  EXPECT_EQ(siphash_of(t), siphash_bytes("010031ff"));
  EXPECT_TRUE(field_eq(t, T{1, "1"}));
  EXPECT_FALSE(field_eq(t, T{1, "2"}));
  EXPECT_FALSE(field_eq(t, T{2, "1"}));
  EXPECT_EQ(parse_error<T>("0001000000"), Kind::UnexpectedEndOfBuffer);
  EXPECT_EQ(parse_error<T>("000100000001ff"), Kind::InvalidStringEncoding);
  using T3 = std::tuple<uint8_t, std::optional<uint8_t>, bool>;
  EXPECT_EQ(wire_hex(T3{7, std::nullopt, true}), "070001");
  EXPECT_EQ(parse_error<T3>("070201"), Kind::InvalidOptionalEncoding);
  EXPECT_EQ(to_text(T3{7, 8, false}), "(7, Some(8), false)");
}

}  // namespace
}  // namespace zarn
