// The declaration mechanism: one ZARN_RECORD line drives every operation.
#include <algorithm>

#include "test_util.h"

namespace zarn {
namespace {

using test::parse_error;
using test::siphash_bytes;
using test::siphash_of;
using test::unhex;
using test::wire_hex;
using Kind = StreamableError::Kind;

struct Point {
  uint16_t x;
  uint16_t y;
  ZARN_RECORD(Point, x, y)
};

struct Shape {
  std::string label;
  std::vector<Point> points;
  std::optional<Point> center;
  bool closed;
  ZARN_RECORD(Shape, label, points, center, closed)
};

// Every field of a fixed size that cannot fail: read with one bounds check.
struct Segment {
  Point from;
  Point to;
  uint32_t id;
  ZARN_RECORD(Segment, from, to, id)
};

// Bounded (at most 14 bytes) and failing only at a bad option flag: read without bounds checks
// when that many bytes are left.
struct Mark {
  Point at;
  std::optional<uint32_t> since;
  std::optional<Point> next;
  ZARN_RECORD(Mark, at, since, next)
};

struct Trail {
  uint8_t tag;
  std::vector<Mark> marks;
  ZARN_RECORD(Trail, tag, marks)
};

struct Spendish {
  uint32_t height;
  static constexpr std::string_view zarn_text_name = "PySpendish";
  ZARN_RECORD(Spendish, height)
};

enum class Color : uint8_t { Red = 1, Green = 2 };
constexpr bool zarn_enum_valid(Color, uint8_t code) { return code == 1 || code == 2; }
std::string_view zarn_enum_name(Color c) { return c == Color::Red ? "Red" : "Green"; }

// A part of every kind the text form writes.
struct Texts {
  std::string s;
  u128 big;
  std::optional<std::tuple<uint8_t, bool>> pair;
  std::vector<std::optional<uint64_t>> list;
  Color color;
  Spendish renamed;
  ZARN_RECORD(Texts, s, big, pair, list, color, renamed)
};

// Keeps the generated operations but parses its own way: only even heights are accepted.
struct EvenOnly {
  uint32_t height;
  ZARN_RECORD(EvenOnly, height)
};

// Keeps the generated operations but writes its own way: a marker byte after the fields.
struct Marked {
  uint32_t height;
  ZARN_RECORD(Marked, height)
};

// Parts of every kind the hash feeds through its buffer: a list of records of varying size, an
// option of a record, a list of bounded records, a string.
struct Bulk {
  std::vector<Shape> shapes;
  std::optional<Shape> big;
  std::vector<Mark> marks;
  std::string tail;
  ZARN_RECORD(Bulk, shapes, big, marks, tail)
};

}  // namespace

template <>
struct Streamable<Color> : EnumStreamable<Color> {};

template <>
struct Streamable<EvenOnly> : RecordStreamable<EvenOnly> {
  static ParseResult<EvenOnly> parse(ParseCursor& c) {
    ZARN_TRY(v, RecordStreamable<EvenOnly>::parse(c));
    if (v.height % 2 != 0) return Err(StreamableError::custom("odd height"));
    return v;
  }
};

template <>
struct Streamable<Marked> : RecordStreamable<Marked> {
  static StreamResult stream(const Marked& v, Buffer& out) {
    ZARN_CHECK(RecordStreamable<Marked>::stream(v, out));
    out.push_back(0xEE);
    return Ok{};
  }
};

namespace {

// Compile-time reflection, for the binding.
static_assert(Record<Point> && Record<Shape> && !Record<uint32_t>);
static_assert(FieldType<Point> && FieldType<Shape> && FieldType<std::vector<Shape>>);
static_assert(field_count<Shape> == 4);
static_assert(field_names<Shape>()[1] == "points");
static_assert(std::get<2>(record_fields<Shape>).name == "center");
static_assert(std::is_same_v<std::decay_t<decltype(std::get<1>(record_fields<Shape>))>::type, std::vector<Point>>);
static_assert(text_name<Spendish>() == "PySpendish" && text_name<Point>() == "Point");
static_assert(std::is_aggregate_v<Shape>);
static_assert(fixed_wire_size<Point>() == 4 && fixed_wire_size<Segment>() == 12 && fixed_wire_size<uint64_t>() == 8);
// Not of one size, or a read that can fail, or a parse of its own: read field by field.
static_assert(fixed_wire_size<Shape>() == 0 && fixed_wire_size<bool>() == 0 && fixed_wire_size<Color>() == 0);
static_assert(fixed_wire_size<std::optional<Point>>() == 0 && fixed_wire_size<EvenOnly>() == 0);
static_assert(bounded_wire_size<Mark>() == 14 && fixed_wire_size<Mark>() == 0 && bounded_wire_size<Segment>() == 12);
static_assert(bounded_wire_size<Shape>() == 0 && bounded_wire_size<EvenOnly>() == 0);
// Bounded records read field by field are built in place as a list's new element.
static_assert(makes_bounded<Mark>() && makes_bounded<Segment>() && makes_bounded<std::optional<Point>>());
static_assert(!makes_bounded<Shape>() && !makes_bounded<EvenOnly>() && !makes_bounded<bool>());

TEST(Record, WireFormIsFieldsInOrder) {
  const Shape s{"sq", {{1, 2}, {3, 4}}, Point{5, 6}, true};
  EXPECT_EQ(wire_hex(s), "000000027371" "00000002" "00010002" "00030004" "01" "00050006" "01");
  test::expect_round_trip(s);
  test::expect_round_trip(Shape{});
  EXPECT_EQ(get_hash(s), sha256(unhex("000000027371000000020001000200030004010005000601")));
}

TEST(Record, ParseStopsAtFirstError) {
  EXPECT_EQ(parse_error<Shape>(""), Kind::UnexpectedEndOfBuffer);
  EXPECT_EQ(parse_error<Shape>("00000000" "00000000" "02" "00"), Kind::InvalidOptionalEncoding);
  EXPECT_EQ(parse_error<Shape>("00000000" "00000000" "00" "02"), Kind::InvalidBoolEncoding);
  EXPECT_EQ(parse_error<Shape>("00000000" "00000000" "00" "01" "00"), Kind::InputBufferTooLarge);
  auto p = parse_prefix<Shape>(unhex("00000000" "00000000" "00" "01" "00"));
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->second, 10u);
  EXPECT_TRUE(p->first.closed);
}

// Every proper prefix of v's encoding fails with "unexpected end of buffer".
template <typename T>
void expect_every_prefix_fails(const T& v) {
  const auto b = *to_bytes(v);
  for (size_t n = 0; n < b.size(); ++n) {
    auto r = from_bytes<T>(std::span(b.data(), n));
    ASSERT_FALSE(r.ok()) << n;
    EXPECT_EQ(r.error(), Kind::UnexpectedEndOfBuffer) << n;
  }
}

TEST(Record, EveryPrefixOfAValidEncodingFails) {
  expect_every_prefix_fails(Shape{"sq", {{1, 2}, {3, 4}}, Point{5, 6}, true});
}

TEST(Record, FixedSizeRecordsAndListsOfThem) {
  const std::vector<Segment> v{{{1, 2}, {3, 4}, 5}, {{6, 7}, {8, 9}, 0xA0B0C0D0}};
  EXPECT_EQ(wire_hex(v), "00000002" "0001000200030004" "00000005" "0006000700080009" "a0b0c0d0");
  test::expect_round_trip(v);
  expect_every_prefix_fails(v);
  // A fixed-size record inside one that is not, and its end found by parse_prefix.
  auto p = parse_prefix<std::tuple<Segment, std::optional<Point>>>(unhex("000100020003000400000005" "00" "ff"));
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->second, 13u);
  EXPECT_EQ(std::get<0>(p->first).id, 5u);
}

TEST(Record, BoundedRecordsReadTheSameWithAndWithoutRoomToSpare) {
  const std::vector<Mark> v{{{1, 2}, 7, std::nullopt}, {{3, 4}, std::nullopt, Point{5, 6}}, {{8, 9}, 10, Point{11, 12}}};
  test::expect_round_trip(v);
  expect_every_prefix_fails(v);
  const auto b = *to_bytes(v);
  // A bad flag in each option of each element: the error is the same whether the element is
  // followed by enough bytes for the unchecked read or is the last one.
  const size_t flags[] = {4 + 4, 4 + 9, 4 + 10 + 4, 4 + 10 + 5, 4 + 20 + 4, 4 + 20 + 9};
  for (size_t at : flags) {
    auto bad = b;
    bad[at] = 2;
    auto r = parse_prefix<std::vector<Mark>>(bad);
    ASSERT_FALSE(r.ok()) << at;
    EXPECT_EQ(r.error(), Kind::InvalidOptionalEncoding) << at;
    bad.resize(bad.size() + 32, 0);
    r = parse_prefix<std::vector<Mark>>(bad);
    ASSERT_FALSE(r.ok()) << at;
    EXPECT_EQ(r.error(), Kind::InvalidOptionalEncoding) << at;
  }
}

// A list of bounded elements of varying size is written into room for its most and then cut to
// what the write took: the bytes and the hash are those of the streamed form.
TEST(Record, ListsOfBoundedRecordsWriteWhatTheyStream) {
  const std::vector<Mark> all{{{1, 2}, 7, std::nullopt}, {{3, 4}, std::nullopt, Point{5, 6}},
                              {{8, 9}, 10, Point{11, 12}}, {{0, 0}, std::nullopt, std::nullopt}};
  for (size_t n = 0; n <= all.size(); ++n) {
    const Trail t{uint8_t(n), std::vector<Mark>(all.begin(), all.begin() + ptrdiff_t(n))};
    Buffer streamed;
    ASSERT_TRUE(stream(t, streamed).ok());
    EXPECT_EQ(*to_bytes(t), streamed) << n;
    EXPECT_EQ(*to_bytes(t.marks), Buffer(streamed.begin() + 1, streamed.end())) << n;
    EXPECT_EQ(get_hash(t), sha256(streamed)) << n;
    uint64_t exact = 0, bound = 0;
    ASSERT_TRUE(Streamable<Trail>::wire_size(t, exact) && wire_size_bound(t, bound));
    EXPECT_EQ(exact, streamed.size());
    EXPECT_EQ(bound, 1 + 4 + n * bounded_wire_size<Mark>()) << n;
  }
}

// Records of byte strings of every length up to past the wide copies' widest case, each in a
// list so the strings land at every offset of the output: the wide and the baseline copies both
// write what stream appends.
TEST(Record, WideAndBaselineCopiesWriteWhatTheyStream) {
  std::vector<Shape> shapes;
  for (size_t n = 0; n <= 200; ++n) {
    std::string label(n, '\0');
    for (size_t i = 0; i < n; ++i) label[i] = char(0x21 + (n * 7 + i) % 90);
    shapes.push_back(Shape{label, std::vector<Point>(n % 3, Point{uint16_t(n), 1}), Point{2, 3}, n % 2 == 0});
  }
  Buffer streamed;
  ASSERT_TRUE(stream(shapes, streamed).ok());
  const bool was = wire::detail::set_wide_copies(true);  // a no-op where there are none
  for (const bool wide : {true, false}) {
    wire::detail::set_wide_copies(wide);
    EXPECT_EQ(*to_bytes(shapes), streamed) << wide;
    EXPECT_EQ(get_hash(shapes), sha256(streamed)) << wide;
    for (const Shape& s : shapes) {
      Buffer one;
      ASSERT_TRUE(stream(s, one).ok());
      EXPECT_EQ(*to_bytes(s), one) << s.label.size() << ' ' << wide;
    }
  }
  wire::detail::set_wide_copies(was);
}

// Values larger than the hash's buffer are fed through it in pieces: the hash is that of the
// streamed form whatever falls on the buffer's edges (strings and records shorter than, as long
// as and longer than the buffer, at every offset of it).
TEST(Record, HashOfLargeValuesIsThatOfTheStreamedForm) {
  const auto text = [](size_t n, size_t seed) {
    std::string s(n, 'a');
    for (size_t i = 0; i < n; ++i) s[i] = char(0x21 + (seed * 13 + i) % 90);
    return s;
  };
  const size_t chunk = detail::DigestChunks::kSize;
  const size_t lengths[] = {0,          1,          63,        64,    65,        chunk - 20,
                            chunk - 11, chunk - 10, chunk - 9, chunk, chunk + 1, 3 * chunk + 5};
  for (size_t n : lengths) {
    for (size_t shift = 0; shift < 3; ++shift) {
      Bulk b;
      for (size_t i = 0; i < 3 + shift * 40; ++i)
        b.shapes.push_back(Shape{text((n + i * 37) % (chunk + 50), i), std::vector<Point>(i % 4, Point{1, 2}),
                                 std::nullopt, i % 2 == 0});
      if (shift != 1) b.big = Shape{text(n, 3), {{5, 6}}, Point{7, 8}, true};
      for (size_t i = 0; i < n / 8; ++i)
        b.marks.push_back(Mark{{1, 2}, i % 2 ? std::optional<uint32_t>(uint32_t(i)) : std::nullopt, Point{3, 4}});
      b.tail = text(n + shift, 9);
      Buffer streamed;
      ASSERT_TRUE(stream(b, streamed).ok());
      EXPECT_EQ(get_hash(b), sha256(streamed)) << n << ' ' << shift;
      // Parts as values of their own: a list and an option of a record.
      Buffer list, option;
      ASSERT_TRUE(stream(b.shapes, list).ok() && stream(b.big, option).ok());
      EXPECT_EQ(get_hash(b.shapes), sha256(list)) << n << ' ' << shift;
      EXPECT_EQ(get_hash(b.big), sha256(option)) << n << ' ' << shift;
    }
  }
}

TEST(Record, EqualityAndHash) {
  const Shape a{"sq", {{1, 2}, {3, 4}}, std::nullopt, false};
  Shape b = a;
  EXPECT_TRUE(a == b);
  EXPECT_EQ(python_hash(a), python_hash(b));
  b.points[1].y = 5;
  EXPECT_TRUE(a != b);
  Shape c = a;
  std::swap(c.points[0], c.points[1]);
  EXPECT_FALSE(a == c);
  EXPECT_NE(python_hash(a), python_hash(c));
  // The feed: fields in order, no prefix of the record's own.
  EXPECT_EQ(siphash_of(Point{1, 2}), siphash_bytes("01000200"));
  EXPECT_EQ(siphash_of(a), siphash_bytes("7371ff" "0200000000000000" "01000200" "03000400" "0000000000000000" "00"));
}

TEST(Record, TextForm) {
  const Shape s{"sq", {{1, 2}}, Point{5, 6}, true};
  EXPECT_EQ(to_text(s), "Shape { label: \"sq\", points: [Point { x: 1, y: 2 }], center: Some(Point { x: 5, y: 6 }), closed: true }");
  EXPECT_EQ(to_text(Spendish{7}), "PySpendish { height: 7 }");
}

// The text counted, then written to memory of that size, is the appended text; a character beyond
// ASCII is noted (an escaped one is not).
TEST(Record, SizedTextIsTheAppendedText) {
  const u128 max = ~u128(0);
  const std::string strings[] = {"", "plain", std::string("\0\t\n\r\"\\'", 7), "\x01\x1f\x7f", "caf\xc3\xa9",
                                 "\xc2\xa0nbsp", "\xf0\x9f\x98\x80", std::string(300, 'x')};
  for (const std::string& s : strings) {
    for (int shape = 0; shape < 3; ++shape) {
      Texts t{s, shape == 0 ? 0 : shape == 1 ? max : u128(1) << 64, std::nullopt, {}, Color::Green, {7}};
      if (shape > 0) t.pair = std::tuple<uint8_t, bool>{255, shape == 1};
      if (shape == 2) t.list = {std::nullopt, 0, UINT64_MAX};
      const std::string text = to_text(t);
      TextCount count;
      Streamable<Texts>::debug_fmt(t, count);
      EXPECT_EQ(count.size, text.size()) << text;
      EXPECT_EQ(count.ascii, std::all_of(text.begin(), text.end(), [](char c) { return uint8_t(c) < 0x80; })) << text;
      std::string written(count.size, '\0');
      TextSpan out{written.data()};
      Streamable<Texts>::debug_fmt(t, out);
      EXPECT_EQ(out.end, written.data() + written.size()) << text;
      EXPECT_EQ(written, text);
    }
  }
  TextCount count;
  Streamable<std::string>::debug_fmt("caf\xc3\xa9", count);
  EXPECT_FALSE(count.ascii);
  count = {};
  Streamable<std::string>::debug_fmt("\xc2\xa0", count);
  EXPECT_TRUE(count.ascii);
}

// str() writes a text counted as ASCII into an ASCII-only str object, so every way of appending to
// a count notes a byte at or above 0x80, whichever leaf appends it.
TEST(Record, TextCountNotesEveryByteBeyondAscii) {
  using Append = void (*)(TextCount&, std::string_view);
  const std::pair<const char*, Append> ways[] = {
      {"char", [](TextCount& c, std::string_view s) {
         for (char ch : s) c += ch;
       }},
      {"string_view", [](TextCount& c, std::string_view s) { c += s; }},
      {"range", [](TextCount& c, std::string_view s) { c.append(s.data(), s.data() + s.size()); }},
  };
  for (const auto& [way, append] : ways) {
    for (const std::string_view text : {"plain", "\x7f", "caf\xc3\xa9", "\x80", "ab\xff"}) {
      TextCount count;
      append(count, "Leaf { ");
      append(count, text);
      EXPECT_EQ(count.size, 7 + text.size()) << way;
      EXPECT_EQ(count.ascii, std::all_of(text.begin(), text.end(), [](char c) { return uint8_t(c) < 0x80; }))
          << way << " " << text;
    }
  }
}

TEST(Record, OverriddenOperation) {
  EXPECT_EQ(wire_hex(EvenOnly{4}), "00000004");
  EXPECT_EQ(parse_error<EvenOnly>("00000003").message(), "odd height");
  EXPECT_EQ(parse_error<std::vector<EvenOnly>>("0000000200000002" "00000003").message(), "odd height");
  EXPECT_EQ(to_text(EvenOnly{2}), "EvenOnly { height: 2 }");
  // An overridden stream is what every writer uses, the exact-size one included.
  EXPECT_EQ(wire_hex(Marked{7}), "00000007ee");
  EXPECT_EQ(wire_hex(std::vector<Marked>{{1}, {2}}), "00000002" "00000001ee" "00000002ee");
  EXPECT_EQ(get_hash(Marked{7}), sha256(unhex("00000007ee")));
}

TEST(Record, OneByteEnum) {
  EXPECT_EQ(wire_hex(Color::Green), "02");
  EXPECT_EQ(*from_bytes<Color>(unhex("01")), Color::Red);
  EXPECT_EQ(parse_error<Color>("03").message(), "invalid enum value");
  EXPECT_EQ(parse_error<std::vector<Color>>("000000020100"), Kind::InvalidEnumValue);
  EXPECT_EQ(to_text(std::vector<Color>{Color::Red, Color::Green}), "[Red, Green]");
  EXPECT_EQ(siphash_of(Color::Green), siphash_bytes("02"));
}

TEST(Record, ForEachFieldReachesMembers) {
  Shape s{"sq", {}, std::nullopt, false};
  std::string names;
  for_each_field<Shape>([&](const auto& f) {
    names += f.name;
    names += ';';
  });
  EXPECT_EQ(names, "label;points;center;closed;");
  std::get<3>(record_fields<Shape>).get(s) = true;
  EXPECT_TRUE(s.closed);
}

}  // namespace
}  // namespace zarn
