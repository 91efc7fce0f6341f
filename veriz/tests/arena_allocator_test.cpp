/*
 * Checks the arena's atoms, pairs, numbers and curve points against exact bytes, error texts and
 * counts. Each test builds its own Allocator, so counts start from nil, one and the single heap
 * byte that one occupies. Limits go to the constructor in the order heap bytes, pairs, atoms, and
 * several tests place the arena right at a limit or at its reserved 1 MiB to reach the edge cases.
 */
#include <gtest/gtest.h>

#include <vector>

#include "curve_points.h"
#include "veriz/allocator.h"
#include "zarn/platform/hex.h"

namespace veriz {
namespace {

std::string hex_of(const Allocator& a, NodePtr n) { return zarn::hex_encode(a.atom(n)); }

std::vector<uint8_t> bytes(size_t n, uint8_t v = 0xAB) { return std::vector<uint8_t>(n, v); }

TEST(Allocator, StartsWithNilAndOne) {
  Allocator a;
  EXPECT_EQ(a.atom_count(), 2u);
  EXPECT_EQ(a.pair_count(), 0u);
  EXPECT_EQ(a.heap_size(), 1u);
  EXPECT_EQ(hex_of(a, kOne), "01");
  EXPECT_TRUE(a.atom(kNil).empty());
  EXPECT_TRUE(a.node_view(kNil).is_atom());
}

TEST(Allocator, LimitsAndTheirTexts) {
  // nil and one already count, so an atom limit of 2 leaves no room for another atom, not even an
  // empty one.
  Allocator atoms(100, 100, 2);
  auto r = atoms.new_atom(bytes(1));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), EvalErr(kNil, "too many atoms"));

  Allocator pairs(100, 0, 100);
  auto p = pairs.new_pair(kNil, kNil);
  ASSERT_FALSE(p.ok());
  EXPECT_EQ(p.error().display(), "Error at NodePtr(-1): too many pairs");
  EXPECT_EQ(p.error().debug(), "EvalErr(NodePtr(-1), \"too many pairs\")");

  Allocator heap(10, 100, 100);
  // The byte of kOne plus 9 fills the limit of 10 exactly; the next byte fails, while an empty
  // atom needs no heap and still fits.
  ASSERT_TRUE(heap.new_atom(bytes(9)).ok());
  EXPECT_EQ(heap.new_atom(bytes(1)).error().message, "out of memory");
  EXPECT_TRUE(heap.new_atom({}).ok());

  // Both exhausted: heap is checked first for atoms, the atom count first for concatenation.
  Allocator both(1, 100, 2);
  EXPECT_EQ(both.new_atom(bytes(1)).error().message, "out of memory");
  EXPECT_EQ(both.new_atom({}).error().message, "too many atoms");
  NodePtr none[] = {kOne};
  EXPECT_EQ(both.new_concat(1, none).error().message, "too many atoms");
}

TEST(Allocator, Substrings) {
  Allocator a;
  NodePtr s = *a.new_atom(bytes(3));
  size_t heap = a.heap_size();
  // The end is exclusive and start may equal the length: 3, 3 on a 3-byte atom is empty, while 4,
  // 4 fails on its start.
  EXPECT_EQ(a.atom_len(*a.new_substr(s, 3, 3)), 0u);
  EXPECT_EQ(a.new_substr(s, 4, 4).error(), EvalErr(s, "substr start out of bounds"));
  EXPECT_EQ(a.new_substr(s, 1, 4).error(), EvalErr(s, "substr end out of bounds"));
  EXPECT_EQ(a.new_substr(s, 2, 1).error(), EvalErr(s, "substr invalid bounds"));
  NodePtr pair = *a.new_pair(kNil, kNil);
  EXPECT_EQ(a.new_substr(pair, 0, 0).error(), EvalErr(pair, "(internal error) substr expected atom, got pair"));
  EXPECT_EQ(a.heap_size(), heap);
}

TEST(Allocator, Concatenation) {
  Allocator a;
  NodePtr x = *a.new_atom(std::vector<uint8_t>{1, 2});
  NodePtr y = *a.new_atom(std::vector<uint8_t>{3});
  NodePtr parts[] = {x, y, x};
  size_t heap = a.heap_size();
  // The parts hold 2 + 1 + 2 = 5 bytes. Asking for 6 comes up short and blames nil; asking for 4
  // is exceeded by the third part and blames x.
  EXPECT_EQ(a.new_concat(6, parts).error(), EvalErr(kNil, "(internal error) concat passed invalid new_size"));
  EXPECT_EQ(a.heap_size(), heap);
  EXPECT_EQ(a.new_concat(4, parts).error(), EvalErr(x, "(internal error) concat passed invalid new_size"));
  EXPECT_EQ(a.heap_size(), heap);
  NodePtr joined = *a.new_concat(5, parts);
  EXPECT_EQ(hex_of(a, joined), "0102030102");
  EXPECT_EQ(a.atom_len(*a.new_concat(0, {})), 0u);
}

TEST(Allocator, AtomCopiedFromOwnHeapSurvivesGrowth) {
  // A 1 MiB heap is reserved up front; fill past it so the copy forces the heap to move.
  Allocator a;
  // These bytes and the byte of kOne fill the reserve exactly, and src below points into that same
  // heap, so new_atom must not read src from storage it has already given up.
  NodePtr big = *a.new_atom(bytes(0x100000 - 1, 0x5A));
  auto src = a.atom(big);
  NodePtr copy = *a.new_atom(src);
  auto c = a.atom(copy);
  ASSERT_EQ(c.size(), 0x100000u - 1);
  EXPECT_EQ(c.front(), 0x5A);
  EXPECT_EQ(c.back(), 0x5A);
}

TEST(Allocator, NumbersRoundTripCanonically) {
  struct Case {
    int64_t value;
    const char* hex;
  };
  // 128 needs the leading 00 because 80 alone reads as -128; likewise -129 takes ff7f, since 7f
  // alone is 127.
  const Case cases[] = {{0, ""},       {1, "01"},     {-1, "ff"},     {127, "7f"},   {128, "0080"},
                        {-128, "80"},  {-129, "ff7f"}, {255, "00ff"},  {256, "0100"}, {-256, "ff00"},
                        {INT64_MIN, "8000000000000000"}, {INT64_MAX, "7fffffffffffffff"}};
  Allocator a;
  for (const auto& c : cases) {
    NodePtr small = *a.new_small_number(c.value);
    NodePtr big = *a.new_number(Number(c.value));
    EXPECT_EQ(hex_of(a, small), c.hex) << c.value;
    EXPECT_EQ(hex_of(a, big), c.hex) << c.value;
    EXPECT_EQ(a.number(small), Number(c.value));
  }
  // Beyond 64 bits, through GMP.
  Number two64 = Number::from_unsigned_bytes(std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(hex_of(a, *a.new_number(two64)), "010000000000000000");
  Number neg;
  mpz_neg(neg.raw(), two64.raw());
  // -2^64 takes nine bytes: its low 64 bits are zero, so the sign needs a byte of its own.
  EXPECT_EQ(hex_of(a, *a.new_number(neg)), "ff0000000000000000");
  // Reading accepts surplus sign bytes: the extra leading ff bytes add nothing, and the value is
  // that of ff00, -256.
  NodePtr redundant = *a.new_atom(*zarn::hex_decode("ffffffffffffffffff00"));
  EXPECT_EQ(a.number(redundant), Number(-256));
  EXPECT_EQ(a.number(*a.new_atom(*zarn::hex_decode("000005"))), Number(5));
}

TEST(Allocator, SmallNumbersAtTheLimits) {
  // Small results are stored as whole words; they must obey the same limits as new_atom.
  Allocator heap(4, 100, 100);
  // Three bytes and the byte of kOne reach the limit of 4, so 1 no longer fits but 0, stored with
  // no bytes, does.
  EXPECT_EQ(hex_of(heap, *heap.new_small_number(0x123456)), "123456");
  EXPECT_EQ(heap.new_small_number(1).error(), EvalErr(kNil, "out of memory"));
  EXPECT_TRUE(heap.new_small_number(0).ok());

  Allocator atoms(100, 100, 3);
  ASSERT_TRUE(atoms.new_small_number(5).ok());
  EXPECT_EQ(atoms.new_small_number(5).error(), EvalErr(kNil, "too many atoms"));

  // Fill the heap to one byte short of its reserved capacity: the word store must grow it first.
  Allocator edge;
  ASSERT_TRUE(edge.new_atom(bytes(0x100000 - 2, 0x11)).ok());
  NodePtr n = *edge.new_small_number(INT64_MIN);
  EXPECT_EQ(hex_of(edge, n), "8000000000000000");
  NodePtr m = *edge.new_small_number(-2);
  EXPECT_EQ(hex_of(edge, m), "fe");
  EXPECT_EQ(hex_of(edge, n), "8000000000000000");
}

TEST(Allocator, PointAtoms) {
  Allocator a;
  EXPECT_EQ(g1(a, *a.new_atom(bytes(48, 0))).error().message, "atom is not a G1 point");
  EXPECT_EQ(g1(a, *a.new_atom(bytes(47, 0))).error().message, "atom is not G1 size, 48 bytes");
  NodePtr pair = *a.new_pair(kNil, kNil);
  EXPECT_EQ(g1(a, pair).error(), EvalErr(pair, "pair found, expected G1 point"));
  EXPECT_EQ(g2(a, pair).error().message, "pair found, expected G2 point");
  EXPECT_EQ(g2(a, *a.new_atom(bytes(95, 0))).error().message, "atom is not G2 size, 96 bytes");
  EXPECT_EQ(g2(a, *a.new_atom(bytes(96, 0))).error().message, "atom is not a G2 point");

  std::vector<uint8_t> inf1(48, 0);
  // The first byte carries the compressed and infinity flags of the standard BLS12-381 encoding;
  // the rest of the point at infinity is zero.
  inf1[0] = 0xC0;
  ASSERT_TRUE(g1(a, *a.new_atom(inf1)).ok());
  std::vector<uint8_t> inf2(96, 0);
  inf2[0] = 0xC0;
  ASSERT_TRUE(g2(a, *a.new_atom(inf2)).ok());

  // The generator survives a round trip through its compressed form.
  NodePtr g = *new_g1(a, *blst_p1_generator());
  blst_p1 back = *g1(a, g);
  EXPECT_TRUE(blst_p1_is_equal(&back, blst_p1_generator()));
}

TEST(Allocator, CheckpointRollsBackEverything) {
  Allocator a;
  Checkpoint cp = a.checkpoint();
  NodePtr first = *a.new_atom(bytes(5));
  ASSERT_TRUE(a.new_pair(first, kNil).ok());
  a.restore_checkpoint(cp);
  EXPECT_EQ(a.heap_size(), cp.u8s);
  EXPECT_EQ(a.pair_count(), cp.pairs);
  EXPECT_EQ(a.atom_count(), cp.atoms);
  // The rolled-back handle is given out again, so a NodePtr made after the checkpoint must not be
  // used once it is restored: it may come to name a different atom.
  EXPECT_EQ(*a.new_atom(bytes(5)), first);
}

}  // namespace
}  // namespace veriz
