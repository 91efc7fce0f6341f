// The core operators, the unknown-operator charge and the shared argument readers, called
// directly on evaluated argument lists.
#include <gtest/gtest.h>

#include <functional>

#include "core_test_util.h"
#include "curve_points.h"
#include "veriz/core_ops.h"
#include "veriz/op_utils.h"

namespace veriz {
namespace {

using core_testing::err;
using core_testing::Expect;
using core_testing::ok;
using core_testing::parse;
using core_testing::to_hex;

// args is the serialized list of values already evaluated, so the costs expected here are the
// operator's own, without call or quote charges.
struct OpCase {
  const char* name;
  OpFn op;
  const char* args;
  Expect want;
};

TEST(CoreOps, ListOperators) {
  // Only the empty atom is false, so a 00 byte selects the second argument of the conditional.
  // Equality costs 117 plus one per stored byte on both sides: two three-byte atoms give 123, and
  // 0001 against 01 gives 120 and nil, because bytes are compared, not numbers. A raise with one
  // atom reports that atom; otherwise it reports the whole argument list.
  const OpCase cases[] = {
      {"if nil", op_if, "ff80ff0aff0b80", ok(33, "0b")},
      {"if 00 is true", op_if, "ff00ff0aff0b80", ok(33, "0a")},
      {"if pair is true", op_if, "ffff0180ff0aff0b80", ok(33, "0a")},
      {"if ignores the list's end atom", op_if, "ff01ff0aff0b07", ok(33, "0a")},
      {"if with two arguments", op_if, "ff01ff0a80", err("i takes exactly 3 arguments", "ff01ff0a80")},
      {"cons", op_cons, "ff01ff0280", ok(50, "ff0102")},
      {"cons with one argument", op_cons, "ff0180", err("c takes exactly 2 arguments", "ff0180")},
      {"first of a pair", op_first, "ffff010280", ok(30, "01")},
      {"first of an atom", op_first, "ff0580", err("first of non-cons", "05")},
      {"first with no argument", op_first, "80", err("f takes exactly 1 argument", "80")},
      {"rest of (1)", op_rest, "ffff018080", ok(30, "80")},
      {"rest of an atom", op_rest, "ff0580", err("rest of non-cons", "05")},
      {"rest with two arguments", op_rest, "ff01ff0280", err("r takes exactly 1 argument", "ff01ff0280")},
      {"listp nil", op_listp, "ff8080", ok(19, "80")},
      {"listp pair", op_listp, "ffff018080", ok(19, "01")},
      {"listp count", op_listp, "80", err("l takes exactly 1 argument", "80")},
      {"eq equal", op_eq, "ff83616263ff8361626380", ok(123, "01")},
      {"eq 00 and nil", op_eq, "ff00ff8080", ok(118, "80")},
      {"eq counts stored lengths", op_eq, "ff820001ff0180", ok(120, "80")},
      {"eq first is a pair", op_eq, "ffff0180ff0180", err("= on list", "ff0180")},
      {"eq second is a pair", op_eq, "ff01ffff018080", err("= on list", "ff0180")},
      {"eq count", op_eq, "ff0180", err("= takes exactly 2 arguments", "ff0180")},
      {"raise ()", op_raise, "80", err("kesp raise", "80")},
      {"raise (1 2)", op_raise, "ff01ff0280", err("kesp raise", "ff01ff0280")},
      {"raise ((1 2))", op_raise, "ffff01ff028080", err("kesp raise", "ffff01ff028080")},
      {"raise (5)", op_raise, "ff0580", err("kesp raise", "05")},
  };
  for (const OpCase& c : cases) {
    Allocator a;
    NodePtr args = parse(a, c.args);
    // The budget is 0 yet results with a cost are expected: these operators return their cost and
    // leave the limit to the caller.
    core_testing::check_result(a, c.op(a, args, 0), c.want, c.name);
  }
}

TEST(CoreOps, ConsAtThePairLimitLeavesTheArenaUnchanged) {
  // The list (1 2) takes both pairs, so the result pair is the first one that does not fit.
  Allocator a(kMaxHeapLimit, 2, kMaxAtomLimit);
  NodePtr args = parse(a, "ff01ff0280");
  EvalResult r = op_cons(a, args, 0);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), EvalErr(kNil, "too many pairs"));
  // A failed cons must not leave a half-counted pair behind.
  EXPECT_EQ(a.pair_count(), 2u);
}

// Unlike OpCase, a case also holds the operator atom, whose bytes set the charge, and a budget,
// which op_unknown checks itself.
struct UnknownCase {
  const char* name;
  const char* op;  // the operator atom's bytes in hex
  const char* args;
  uint64_t budget;
  Expect want;
};

TEST(CoreOps, UnknownOperatorCharges) {
  // The largest budget, for cases where the limit should play no part.
  const uint64_t big = ~uint64_t{0};
  // The last byte's top two bits choose the base: class 0 is 1; class 1 is 99 plus 320 per
  // argument and 3 per byte; class 3 is 142 plus 135 per argument and 3 per byte. Class 2 is 92
  // plus, for each argument after the first, 885, 6 per byte of the running total and new
  // argument, and their length product over 128, rounded down. Lengths 1, 2, 2 thus add 885 + 18,
  // then 885 + 30. The bytes before the last, plus one, multiply the base: 0295fad3 gives 43383508
  // * 99 = 4294967292, just under 2^32.
  const UnknownCase cases[] = {
      {"class 0 ignores its arguments", "3f", "ffff0102ff0380", big, ok(1, "80")},
      {"class 0 multiplier 2", "013f", "80", big, ok(2, "80")},
      {"largest multiplier", "fffeffff00", "80", big, ok(4294901760, "80")},
      {"class 1", "7f", "ff820102ff8080", big, ok(745, "80")},
      {"class 2", "bf", "ff83010203ff82010280", big, ok(1007, "80")},
      {"class 2 one argument", "bf", "ff8800000000000000008080", big, ok(92, "80")},
      {"class 2 no argument", "bf", "80", big, ok(92, "80")},
      {"class 2 three arguments", "bf", "ff8100ff820000ff8200008080", big, ok(92 + (885 + 6 * 3 + 0) + (885 + 6 * 5 + 0), "80")},
      {"class 2 floor term", "bf", "ff90" "00000000000000000000000000000000" "ff90" "00000000000000000000000000000000" "80", big,
       ok(92 + 885 + 6 * 32 + 2, "80")},
      {"class 3", "ff", "80", big, ok(142, "80")},
      {"class 3 with arguments", "ff", "ff8100ff820000ff8080", big, ok(142 + 135 + 3 + 135 + 6 + 135, "80")},
      {"just below 2^32", "0295fad340", "80", big, ok(4294967292, "80")},
      {"2^32 or more", "0295fad440", "80", big, err("invalid operator", "850295fad440")},
      {"empty operator", "", "80", big, err("reserved operator", "80")},
      {"FF FF prefix", "ffff00", "80", big, err("reserved operator", "83ffff00")},
      {"six bytes with FF FF", "ffff00000000", "80", big, err("reserved operator", "86ffff00000000")},
      {"six bytes", "010000000000", "80", big, err("invalid operator", "86010000000000")},
      {"secp256k1 opcode", "13d61f00", "80", big, ok(1300000, "80")},
      {"secp256r1 opcode", "1c3a8f00", "80", big, ok(1850000, "80")},
      {"budget 0", "3f", "80", 0, err("cost exceeded", "80")},
      {"budget equal to the base", "7f", "ff0180", 422, ok(422, "80")},
      {"budget one below", "7f", "ff0180", 421, err("cost exceeded", "80")},
      {"class 1 pair argument", "7f", "ff01ffff018080", big, err("unknown op requires an atom", "ff0180")},
      {"class 3 pair argument", "ff", "ffff018080", big, err("unknown op requires an atom", "ff0180")},
      {"class 2 pair first argument", "bf", "ffff018080", big, err("unknown op requires an atom", "ff0180")},
      {"budget passed before the pair", "7f", "ff01ffff018080", 421, err("cost exceeded", "80")},
      {"class 2 budget at the second argument", "bf", "ff01ff0180", 92 + 885 + 12 - 1, err("cost exceeded", "80")},
  };
  for (const UnknownCase& c : cases) {
    Allocator a;
    // The atom is built from raw bytes, so leading zeros and overlong operators reach op_unknown
    // as written.
    NodePtr op = *a.new_atom(*zarn::hex_decode(c.op));
    NodePtr args = parse(a, c.args);
    // Budget errors carry a nil node here; pointing them at the max-cost atom is the interpreter's
    // work. A case with a budget of 421 also fixes the order: the first argument brings the cost
    // to 422, so the limit is reported before the pair behind it is noticed.
    core_testing::check_result(a, op_unknown(a, op, args, c.budget), c.want, c.name);
  }
}

// The charge is the base cost times the multiplier modulo 2^64, and only a wrapped result of 2^32
// or more is refused: base 2^33 times the multiplier 2^31 (prefix 7F FF FF FF) is charged 0.
TEST(CoreOps, UnknownOperatorProductWraps) {
  Allocator a;
  // Last byte 7f selects class 1, and the prefix 7fffffff plus one is the multiplier 2^31.
  NodePtr op = *a.new_atom(*zarn::hex_decode("7fffffff7f"));  // class 1
  // 99 + 320 * (k + 1) + 3 * (k * l1 + l2) = 2^33 with k copies of one atom of l1 bytes and one of l2.
  const uint64_t k = 3'000'000, l1 = 847;
  // Solves the class 1 formula for the last atom's length: (2^33 - 960,000,419) / 3 -
  // 2,541,000,000 = 2,311,391 bytes.
  const uint64_t l2 = ((uint64_t{1} << 33) - 99 - 320 * (k + 1)) / 3 - k * l1;
  // The division above truncates, so this confirms that it came out exact; a base off by even 3
  // would not wrap to 0.
  ASSERT_EQ(99 + 320 * (k + 1) + 3 * (k * l1 + l2), uint64_t{1} << 33);
  // The k list cells share this one atom, so its 847 bytes are stored once although they are
  // charged three million times.
  NodePtr small = *a.new_atom(std::vector<uint8_t>(l1));
  NodePtr args = *a.new_pair(*a.new_atom(std::vector<uint8_t>(l2)), kNil);
  for (uint64_t i = 0; i < k; ++i) args = *a.new_pair(small, args);
  // The unwrapped base of 2^33 must fit the budget, so the maximum is passed.
  EvalResult r = op_unknown(a, op, args, ~uint64_t{0});
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(r->cost, 0u);
  EXPECT_EQ(r->node, kNil);
}

TEST(CoreOps, ArgumentReaders) {
  Allocator a;
  // Up to four bytes are read as a sign-extended big-endian number: ff is -1, while 00ff is 255.
  auto i32 = [&](const char* hex) { return arg_as_i32(a, *a.new_atom(*zarn::hex_decode(hex)), "op"); };
  EXPECT_EQ(*i32(""), 0);
  EXPECT_EQ(*i32("ff"), -1);
  EXPECT_EQ(*i32("00ff"), 255);
  EXPECT_EQ(*i32("ffffffff"), -1);
  EXPECT_EQ(*i32("7fffffff"), 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int literal.
  EXPECT_EQ(*i32("80000000"), -2147483647 - 1);
  // The length is checked, not the value: 5 in five bytes is refused.
  EXPECT_EQ(i32("0000000005").error().message, "op requires int32 args (with no leading zeros)");
  EXPECT_EQ(arg_as_i32(a, parse(a, "ff0180"), "op").error().message, "op requires int32 args");

  // In contrast to the signed reader, leading zeros are dropped before the size check, so nine
  // bytes holding ffffffff pass. A set top bit in the first byte means negative and is refused.
  auto u32 = [&](const char* hex) { return arg_as_uint<4>(a, *a.new_atom(*zarn::hex_decode(hex)), "op"); };
  EXPECT_EQ(*u32(""), 0u);
  EXPECT_EQ(*u32("0000000000ffffffff"), 0xffffffffu);
  EXPECT_EQ(u32("0100000000").error().message, "op requires u32 arg");
  EXPECT_EQ(u32("80").error().message, "op requires positive int arg");

  NodePtr list4 = parse(a, "ff01ff02ff03ff0480");
  auto v3 = take_varargs<3>(a, list4, "substr");
  ASSERT_FALSE(v3.ok());
  EXPECT_EQ(v3.error(), EvalErr(list4, "substr takes no more than 3 arguments"));
  // The list ends in the atom 7 instead of nil; the end atom is neither counted nor refused.
  auto v2 = take_varargs<3>(a, parse(a, "ff01ff0207"), "substr");
  ASSERT_TRUE(v2.ok());
  EXPECT_EQ(v2->count, 2u);
  EXPECT_EQ(take_varargs<3>(a, kOne, "substr")->count, 0u);
  EXPECT_EQ(to_hex(a, take_args<4>(a, list4, "softfork")->at(3)), "04");
  EXPECT_EQ(arg_atom_len(a, list4, "strlen").error().message, "strlen requires an atom");
  EXPECT_EQ(arg_as_int(a, list4, "+").error().message, "+ requires int args");
  // len is the stored length including redundant zeros, so 0000ff has the value 255 but the length
  // 3.
  auto n = arg_as_int(a, *a.new_atom(*zarn::hex_decode("0000ff")), "+");
  EXPECT_EQ(n->value, Number(255));
  EXPECT_EQ(n->len, 3u);

  // Nine bytes go in and only the low eight count: the leading ff is shifted out.
  EXPECT_EQ(u64_from_be_bytes(*zarn::hex_decode("ff0102030405060708")), 0x0102030405060708u);
  EXPECT_EQ(u64_from_be_bytes({}), 0u);
  EXPECT_TRUE(is_nil(a, kNil));
  // Nil means zero length, so an atom holding one zero byte is not nil.
  EXPECT_FALSE(is_nil(a, *a.new_atom(std::vector<uint8_t>{0})));
  EXPECT_FALSE(is_nil(a, list4));

  EvalResult m = new_atom_with_malloc_cost(a, 7, std::vector<uint8_t>{1, 2, 3});
  // The base of 7 plus 10 for each of the three bytes.
  EXPECT_EQ(m->cost, 37u);
  EXPECT_EQ(to_hex(a, m->node), "83010203");
}

TEST(CoreOps, GroupOrder) {
  const Number r = Number::from_unsigned_bytes(
      *zarn::hex_decode("73eda753299d7d483339d80809a1d80553bda402fffe5bfeffffffff00000001"));
  EXPECT_EQ(group_order(), r);
  Number r_minus_1;
  mpz_sub_ui(r_minus_1.raw(), r.raw(), 1);
  Number neg_r;
  mpz_neg(neg_r.raw(), r.raw());
  // The remainder is never negative: -1 wraps to r - 1, where a truncating division would leave
  // -1. Exact multiples on either side of zero give 0.
  EXPECT_EQ(reduce_mod_group_order(Number(-1)), r_minus_1);
  EXPECT_EQ(reduce_mod_group_order(r), Number(0));
  EXPECT_EQ(reduce_mod_group_order(neg_r), Number(0));
  EXPECT_EQ(reduce_mod_group_order(Number(5)), Number(5));

  // -1 becomes the scalar r - 1, whose little-endian bytes start 00 00 00 00 ff ff ff ff.
  blst_scalar s = int_to_bls_scalar(Number(-1));
  EXPECT_EQ(s.b[0], 0x00);
  EXPECT_EQ(s.b[4], 0xff);
  // The most significant byte of r comes last, which fixes the byte order at both ends.
  EXPECT_EQ(s.b[31], 0x73);
  blst_scalar five = int_to_bls_scalar(Number(5));
  EXPECT_EQ(five.b[0], 5);
  EXPECT_EQ(five.b[1], 0);
  blst_scalar zero = int_to_bls_scalar(Number(0));
  for (uint8_t b : zero.b) EXPECT_EQ(b, 0);
}

}  // namespace
}  // namespace veriz
