/*
 * Checks the conversions between C++ values and arena nodes in both directions: nil, uint64_t and
 * records in list form. Failures are compared as whole KespConvError values, so the blamed node
 * counts as well as the kind, or by their display text. Arenas built with tiny limits force the
 * allocator's own errors through the same path.
 */
#include <gtest/gtest.h>

#include "serde_test_util.h"
#include "veriz/convert.h"

namespace veriz {
namespace {

using testing::hex;
using testing::unhex;

// Nil is judged by content: any empty atom passes, while the one-byte atom 00 and a pair are
// refused.
TEST(KespConvert, Nil) {
  Allocator a;
  EXPECT_TRUE(from_kesp<Nil>(a, kNil).ok());
  EXPECT_TRUE(from_kesp<Nil>(a, *a.new_atom({})).ok());
  NodePtr zero = *a.new_atom(unhex("00"));
  EXPECT_EQ(from_kesp<Nil>(a, zero).error(), KespConvError::expected_nil(zero));
  NodePtr p = *a.new_pair(kNil, kNil);
  EXPECT_EQ(from_kesp<Nil>(a, p).error().node(), p);
  EXPECT_EQ(*to_kesp(Nil{}, a), kNil);
}

TEST(KespConvert, U64FromAtoms) {
  struct Case {
    const char* atom;
    uint64_t value;
  };
  // Atoms are read as signed big-endian numbers and negative ones wrap modulo 2^64, so 80 gives
  // 2^64 - 128. Redundant leading zeros are accepted.
  const Case cases[] = {
      {"", 0},
      {"05", 5},
      {"000005", 5},
      {"80", 0xFFFFFFFFFFFFFF80},               // -128 wraps
      {"ff", 0xFFFFFFFFFFFFFFFF},               // -1 wraps
      {"00ffffffffffffffff", 0xFFFFFFFFFFFFFFFF},
      {"0000000000000000000001", 1},            // long, but the magnitude fits
  };
  for (const Case& c : cases) {
    Allocator a;
    auto r = from_kesp<uint64_t>(a, *a.new_atom(unhex(c.atom)));
    ASSERT_TRUE(r.ok()) << c.atom;
    EXPECT_EQ(*r, c.value) << c.atom;
  }
  Allocator a;
  // These are 2^64 and -2^64. Both magnitudes need a ninth byte, so neither wraps.
  for (const char* big : {"010000000000000000", "ff0000000000000000"}) {
    auto r = from_kesp<uint64_t>(a, *a.new_atom(unhex(big)));
    ASSERT_FALSE(r.ok()) << big;
    EXPECT_EQ(r.error().display(), "could not convert slice to array");
  }
  NodePtr p = *a.new_pair(kNil, kNil);
  EXPECT_EQ(from_kesp<uint64_t>(a, p).error(), KespConvError::expected_atom(p));
}

TEST(KespConvert, U64ToAtoms) {
  Allocator a;
  EXPECT_EQ(hex(a.atom(*to_kesp(uint64_t(0), a))), "");
  // 128 needs the zero byte in front, because a lone 80 would read back as -128.
  EXPECT_EQ(hex(a.atom(*to_kesp(uint64_t(128), a))), "0080");
  EXPECT_EQ(hex(a.atom(*to_kesp(uint64_t(0x7FFFFFFFFFFFFFFF), a))), "7fffffffffffffff");
  EXPECT_EQ(hex(a.atom(*to_kesp(~uint64_t(0), a))), "00ffffffffffffffff");

  // The third limit caps atoms at 2, which leaves a new arena no room for the atom 05.
  Allocator full(1000, 1000, 2);
  auto r = to_kesp(uint64_t(5), full);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), KespConvError::Kind::AllocatorError);
  EXPECT_EQ(r.error().display(), "allocator error EvalErr(NodePtr(-1), \"too many atoms\")");
}

// The node 3 is only a number here: display uses no arena, and just the allocator error shows a
// node in its text.
TEST(KespConvert, DisplayTexts) {
  EXPECT_EQ(KespConvError::expected_atom(3).display(), "expected atom");
  EXPECT_EQ(KespConvError::expected_cons(3).display(), "expected cons");
  EXPECT_EQ(KespConvError::expected_nil(3).display(), "expected nil");
  EXPECT_EQ(KespConvError::expected_one(3).display(), "expected one");
  EXPECT_EQ(KespConvError::validation_failed(3).display(), "validation failed");
  EXPECT_EQ(KespConvError::custom("invalid size").display(), "invalid size");
  EXPECT_EQ(KespConvError::from_eval_err(EvalErr(kNil, "too many pairs")).display(),
            "allocator error EvalErr(NodePtr(-1), \"too many pairs\")");
}

// A record of (amount, node) in list form.
TEST(KespConvert, RecordsInListForm) {
  Allocator a;
  NodePtr payload = *a.new_atom(unhex("abcd"));
  // Builds (300 payload), with 300 stored as a new atom and payload linked in by its handle.
  NodePtr list = *to_kesp_list(a, uint64_t(300), payload);
  uint64_t amount = 0;
  NodePtr node = kNil;
  ASSERT_TRUE(from_kesp_list(a, list, amount, node).ok());
  EXPECT_EQ(amount, 300u);
  EXPECT_EQ(node, payload);

  // Too short: the missing field's place is an atom.
  NodePtr short_list = *a.new_pair(*a.new_atom(unhex("05")), kNil);
  // The amount 05 is read first; the rest is then nil where the pair holding node should be.
  auto r = from_kesp_list(a, short_list, amount, node);
  EXPECT_EQ(r.error(), KespConvError::expected_cons(kNil));
  // Too long: what follows the last field is not nil.
  NodePtr tail = *a.new_pair(kNil, kNil);
  // The list is (nil nil nil). The first nil converts to amount 0 and the second is taken as node,
  // so only the leftover pair is wrong.
  NodePtr long_list = *a.new_pair(kNil, *a.new_pair(kNil, tail));
  EXPECT_EQ(from_kesp_list(a, long_list, amount, node).error(), KespConvError::expected_nil(tail));
  // A field's own error comes back unchanged.
  NodePtr bad = *a.new_pair(tail, kNil);
  // With a single field expected, the pair in its place fails the uint64_t conversion, and the
  // error names that pair, not the list.
  EXPECT_EQ(from_kesp_list(a, bad, amount).error(), KespConvError::expected_atom(tail));

  // Building needs one pair per field.
  Allocator tight(1000, 1, 1000);
  // Two fields need two pairs and the arena allows one, so the conversion fails although there is
  // ample room for atoms.
  auto t = to_kesp_list(tight, uint64_t(1), kNil);
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.error().display(), "allocator error EvalErr(NodePtr(-1), \"too many pairs\")");
}

}  // namespace
}  // namespace veriz
