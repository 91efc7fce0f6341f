// Option, OptionBox, list and tuple fields: wire form, digest, hash feed, text, equality.
#include "test_util.h"

namespace zarn {
namespace {

using test::parse_error;
using test::siphash_bytes;
using test::siphash_of;
using test::unhex;
using test::wire_hex;
using Kind = StreamableError::Kind;

// The flag is one byte, 00 for absent or 01 for present, and the value follows only when present.
// For 5 that gives 01 and then the big-endian 00000005.
TEST(Option, WireForm) {
  EXPECT_EQ(wire_hex(std::optional<uint32_t>()), "00");
  EXPECT_EQ(wire_hex(std::optional<uint32_t>(5)), "0100000005");
  test::expect_round_trip(std::optional<uint32_t>());
  test::expect_round_trip(std::optional<std::string>("x"));
  EXPECT_EQ(*from_bytes<std::optional<uint32_t>>(unhex("0100000005")), std::optional<uint32_t>(5));
}

// In "ff00000000" the four bytes for the integer are there, so only the flag can fail. "01" has a
// good flag and no value, which is a length error instead.
TEST(Option, BadFlagAndShortInput) {
  EXPECT_EQ(parse_error<std::optional<uint32_t>>("02").message(), "invalid optional encoding");
  EXPECT_EQ(parse_error<std::optional<uint32_t>>("ff00000000"), Kind::InvalidOptionalEncoding);
  EXPECT_EQ(parse_error<std::optional<uint32_t>>("01"), Kind::UnexpectedEndOfBuffer);
  EXPECT_EQ(parse_error<std::optional<uint32_t>>(""), Kind::UnexpectedEndOfBuffer);
}

// On the wire the flag is one byte, but the SipHash feed uses an eight-byte little-endian
// discriminant. Absent feeds eight zero bytes; a present zero feeds 01 and seven zeros, then the
// eight bytes of the value, so the two cannot collide by sharing a feed.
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

// A record held through OptionBox: every form must be the std::optional one.
struct Held {
  uint64_t n = 0;
  std::vector<uint32_t> items;
  std::string label;
  // The order of the names here is the order of the encoded fields, so reordering them changes the
  // expected wire and text strings below.
  ZARN_RECORD(Held, n, items, label)
};

// Field names and order must match WithOptional, because the tests compare the two records'
// encodings and their text after the type name.
struct WithBox {
  OptionBox<Held> boxed;
  uint8_t tail = 0;
  ZARN_RECORD(WithBox, boxed, tail)
};
struct WithOptional {
  std::optional<Held> boxed;
  uint8_t tail = 0;
  ZARN_RECORD(WithOptional, boxed, tail)
};

TEST(OptionBox, EveryFormIsTheOptionalOne) {
  // One pointer leaves no room for a separate flag or an inline Held, so absence has to be a state
  // of the pointer itself.
  static_assert(sizeof(OptionBox<Held>) == sizeof(void*));
  const Held h{7, {1, 2}, "a\n"};
  // Runs once with an absent and once with a present value; the tail byte 9 after the box shows
  // that parsing resumes at the right place in both cases.
  for (const std::optional<Held>& o : {std::optional<Held>(), std::optional<Held>(h)}) {
    const WithOptional plain{o, 9};
    const WithBox boxed{OptionBox<Held>(o), 9};
    const Buffer wire = *to_bytes(plain);
    EXPECT_EQ(*to_bytes(boxed), wire);
    EXPECT_EQ(get_hash(boxed), get_hash(plain));
    EXPECT_EQ(python_hash(boxed), python_hash(plain));
    EXPECT_EQ(to_text(boxed).substr(7), to_text(plain).substr(12));  // past "WithBox" / "WithOptional"
    auto back = from_bytes<WithBox>(wire);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, boxed);
    EXPECT_EQ(back->boxed.has_value(), o.has_value());
  }
  EXPECT_EQ(wire_hex(OptionBox<Held>()), "00");
  // The literals split by field: flag, n, item count, items 1 and 2, string length 2, then "a" and
  // the newline as a raw byte. The escape appears only in the text form.
  EXPECT_EQ(wire_hex(OptionBox<Held>(h)), "01" "0000000000000007" "00000002" "00000001" "00000002" "00000002" "610a");
  EXPECT_EQ(to_text(OptionBox<Held>(h)), "Some(Held { n: 7, items: [1, 2], label: \"a\\n\" })");
  EXPECT_EQ(to_text(OptionBox<Held>()), "None");
  EXPECT_EQ(siphash_of(OptionBox<Held>()), siphash_bytes("0000000000000000"));
}

TEST(OptionBox, ParseErrorsAreTheOptionalOnes) {
  EXPECT_EQ(parse_error<OptionBox<Held>>(""), Kind::UnexpectedEndOfBuffer);
  EXPECT_EQ(parse_error<OptionBox<Held>>("02").message(), "invalid optional encoding");
  // The flag and the eight bytes of n are complete, but only one of the four bytes of the item
  // count is left.
  EXPECT_EQ(parse_error<OptionBox<Held>>("01000000000000000700"), Kind::UnexpectedEndOfBuffer);
  // After the flag and n come an empty list and a string of length 1 whose byte ff is not UTF-8,
  // so the error comes from the last field inside the box.
  EXPECT_EQ(parse_error<OptionBox<Held>>("0100000000000000070000000000000001ff"), Kind::InvalidStringEncoding);
  // The first 00 is a complete absent value; the second is left over.
  EXPECT_EQ(parse_error<OptionBox<Held>>("0000"), Kind::InputBufferTooLarge);
}

TEST(OptionBox, CopiesAreDeepAndMovesTakeTheValue) {
  OptionBox<Held> a(Held{1, {5}, "x"});
  OptionBox<Held> b = a;
  b->items.push_back(6);
  b->label = "y";
  EXPECT_EQ(a->items, std::vector<uint32_t>{5});
  EXPECT_EQ(a->label, "x");
  EXPECT_NE(&*a, &*b);
  EXPECT_FALSE(a == b);
  b = a;
  EXPECT_TRUE(a == b);
  // The same address after the move proves that the held object changes owner without being
  // copied, so pointers to it stay valid. a is not read again after this.
  const Held* where = &*a;
  OptionBox<Held> c = std::move(a);
  EXPECT_EQ(&*c, where);
  c = std::nullopt;
  EXPECT_FALSE(c.has_value());
  EXPECT_TRUE(c == std::nullopt);
  EXPECT_THROW((void)c.value(), std::bad_optional_access);
  c.emplace(Held{2, {}, ""});
  EXPECT_EQ(c.value().n, 2u);
  // Conversions to and from std::optional copy the value.
  std::optional<Held> o = c;
  ASSERT_TRUE(o.has_value());
  o->n = 3;
  EXPECT_EQ(c->n, 2u);
  c = o;
  EXPECT_EQ(c->n, 3u);
  EXPECT_EQ(c.to_optional()->n, 3u);
  c.reset();
  EXPECT_FALSE(c);
  // Self-assignment keeps the value.
  OptionBox<Held> d(Held{4, {1}, "z"});
  OptionBox<Held>& alias = d;
  // alias names d itself, so an assignment that freed its old value before copying would read
  // freed memory here.
  d = alias;
  EXPECT_EQ(d->n, 4u);
}

TEST(List, WireForm) {
  EXPECT_EQ(wire_hex(std::vector<uint32_t>()), "00000000");
  EXPECT_EQ(wire_hex(std::vector<uint32_t>{1, 2}), "000000020000000100000002");
  EXPECT_EQ(*from_bytes<std::vector<uint32_t>>(unhex("00000000")), std::vector<uint32_t>());
  test::expect_round_trip(std::vector<std::vector<uint32_t>>{{1}, {}, {2, 3}});
  EXPECT_EQ(to_text(std::vector<uint32_t>()), "[]");
  EXPECT_EQ(to_text(std::vector<uint32_t>{1, 2}), "[1, 2]");
  // The feed's count is eight bytes, little-endian, unlike the four-byte big-endian count on the
  // wire. The elements 1 and 2 follow as 0100 and 0200.
  EXPECT_EQ(siphash_of(std::vector<uint16_t>{1, 2}), siphash_bytes("020000000000000001000200"));
}

TEST(List, ShortAndBadElements) {
  EXPECT_EQ(parse_error<std::vector<uint32_t>>("000000"), Kind::UnexpectedEndOfBuffer);
  // A count of 3 with two elements.
  EXPECT_EQ(parse_error<std::vector<uint32_t>>("000000030000000100000002"), Kind::UnexpectedEndOfBuffer);
  // The largest count with nothing after fails at once (nothing is reserved from the count).
  EXPECT_EQ(parse_error<std::vector<uint64_t>>("ffffffff"), Kind::UnexpectedEndOfBuffer);
  EXPECT_EQ(parse_error<std::vector<bool>>("0000000201").message(), "unexpected end of buffer");
  // The count of 2 is met and the first element 01 is valid, so the error comes from the second
  // element, 02.
  EXPECT_EQ(parse_error<std::vector<bool>>("000000020102"), Kind::InvalidBoolEncoding);
  EXPECT_EQ(parse_error<std::vector<uint8_t>>("0000000101ff"), Kind::InputBufferTooLarge);
}

TEST(List, Equality) {
  using L = std::vector<uint32_t>;
  EXPECT_TRUE(field_eq(L{1, 2}, L{1, 2}));
  // Order and length both count: the same elements swapped, or a list that is only a prefix of the
  // other, compare unequal.
  EXPECT_FALSE(field_eq(L{1, 2}, L{2, 1}));
  EXPECT_FALSE(field_eq(L{1, 2}, L{1, 2, 3}));
  EXPECT_NE(python_hash(L{1, 2}), python_hash(L{2, 1}));
}

TEST(Tuple, MembersInOrder) {
  using T = std::tuple<uint16_t, std::string>;
  const T t{1, "1"};
  // A tuple adds no count or prefix of its own: 0001 is the integer, 00000001 the string's length
  // and 31 the character "1".
  EXPECT_EQ(wire_hex(t), "00010000000131");
  test::expect_round_trip(t);
  EXPECT_EQ(to_text(t), "(1, \"1\")");
  EXPECT_EQ(to_text(std::vector<T>{t, t}), "[(1, \"1\"), (1, \"1\")]");
  // In the feed a string has no length; a closing ff ends it instead, a byte that valid UTF-8
  // never contains. The integer 1 becomes 0100.
  EXPECT_EQ(siphash_of(t), siphash_bytes("010031ff"));
  EXPECT_TRUE(field_eq(t, T{1, "1"}));
  EXPECT_FALSE(field_eq(t, T{1, "2"}));
  EXPECT_FALSE(field_eq(t, T{2, "1"}));
  EXPECT_EQ(parse_error<T>("0001000000"), Kind::UnexpectedEndOfBuffer);
  EXPECT_EQ(parse_error<T>("000100000001ff"), Kind::InvalidStringEncoding);
  using T3 = std::tuple<uint8_t, std::optional<uint8_t>, bool>;
  EXPECT_EQ(wire_hex(T3{7, std::nullopt, true}), "070001");
  // 07 is read, then 02 fails as the option's flag before the valid bool 01 is reached.
  EXPECT_EQ(parse_error<T3>("070201"), Kind::InvalidOptionalEncoding);
  EXPECT_EQ(to_text(T3{7, 8, false}), "(7, Some(8), false)");
}

}  // namespace
}  // namespace zarn
