// Operator routing and the flag gates of the dialect.
#include <gtest/gtest.h>

#include "core_test_util.h"
#include "veriz/core_ops.h"
#include "veriz/more_ops.h"
#include "veriz/op_utils.h"
#include "veriz/run_program.h"
#include "veriz/zarn_dialect.h"

namespace veriz {
namespace {

using core_testing::parse;
using core_testing::to_hex;

// A result in comparable form: "cost value" or "error text @ node".
std::string describe(const Allocator& a, const EvalResult& r) {
  // Nodes are written out as serialized hex because the two sides of a comparison live in separate
  // arenas, where equal handles would not prove equal trees. A cost of 1 with a nil result reads
  // "1 80".
  if (r.ok()) return std::to_string(r->cost) + " " + to_hex(a, r->node);
  return r.error().message + " @ " + to_hex(a, r.error().node);
}

constexpr const char* kArgs = "ff8179ff0280";  // (-7 2)
// The three helpers below pass this same budget, so a difference between their strings cannot come
// from the limit.
constexpr uint64_t kBudget = 100'000'000;

// The string outlives the arena, which dies with the call. op_hex must be valid hex that fits an
// atom, since both results are dereferenced unchecked.
std::string via_dialect(const char* op_hex, uint32_t flags, OperatorSet set) {
  Allocator a;
  NodePtr op = *a.new_atom(*zarn::hex_decode(op_hex));
  NodePtr args = parse(a, kArgs);
  return describe(a, ZarnDialect(flags).dispatch_op(a, op, args, kBudget, set));
}

// The expected side of a routing check: it calls the operator function itself, so equal strings
// mean that cost and value, or error text and node, agree.
std::string direct(OpFn fn) {
  Allocator a;
  (void)*a.new_atom(std::vector<uint8_t>{0});  // same arena layout as via_dialect
  NodePtr args = parse(a, kArgs);
  return describe(a, fn(a, args, kBudget));
}

// The expected side for atoms that name no operator. op_unknown also takes the atom, because its
// charge is worked out from the atom's bytes.
std::string unknown(const char* op_hex) {
  Allocator a;
  NodePtr op = *a.new_atom(*zarn::hex_decode(op_hex));
  NodePtr args = parse(a, kArgs);
  return describe(a, op_unknown(a, op, args, kBudget));
}

TEST(CoreDialect, Keywords) {
  ZarnDialect d(0);
  EXPECT_EQ(d.quote_keyword()[0], 0x01);
  EXPECT_EQ(d.apply_keyword()[0], 0x02);
  EXPECT_EQ(d.softfork_keyword()[0], 0x24);
  // Without ENABLE_BLS_OPS no extension is known, not even 0; with it, 0 maps to the Bls set and 1
  // stays unknown.
  EXPECT_EQ(d.softfork_operator_set(0), std::nullopt);
  EXPECT_EQ(ZarnDialect(KespFlags::ENABLE_BLS_OPS).softfork_operator_set(0), OperatorSet::Bls);
  EXPECT_EQ(ZarnDialect(KespFlags::ENABLE_BLS_OPS).softfork_operator_set(1), std::nullopt);
  EXPECT_TRUE(d.allows_unknown_ops());
  EXPECT_FALSE(ZarnDialect(KespFlags::NO_UNKNOWN_OPS).allows_unknown_ops());
}

TEST(CoreDialect, ExtensionOpcodesNeedTheBlsSetOrTheOutsideFlag) {
  const std::pair<const char*, OpFn> ops[] = {
      {"30", op_coinid},        {"31", op_g1_subtract}, {"32", op_g1_multiply}, {"33", op_g1_negate},
      {"34", op_g2_add},        {"35", op_g2_subtract}, {"36", op_g2_multiply}, {"37", op_g2_negate},
      {"38", op_g1_map},        {"39", op_g2_map},      {"3a", op_bls_pairing_identity},
      {"3b", op_bls_verify},    {"3c", op_modpow},      {"3d", op_mod},
  };
  for (const auto& [hex, fn] : ops) {
    // The top two bits of an opcode's last byte pick the charge class. They are 00 for 30 to 3d,
    // so the cost is 1 and the result nil.
    EXPECT_EQ(via_dialect(hex, 0, OperatorSet::Default), "1 80") << hex;  // class 0 unknown
    // A single byte below 80 serializes as itself, so the opcode's hex can be appended as the
    // error node.
    EXPECT_EQ(via_dialect(hex, KespFlags::NO_UNKNOWN_OPS, OperatorSet::Default),
              std::string("unimplemented operator @ ") + hex)
        << hex;
    // Either condition is enough alone: the Bls set with no flags, or the outside flag with the
    // default set.
    EXPECT_EQ(via_dialect(hex, 0, OperatorSet::Bls), direct(fn)) << hex;
    EXPECT_EQ(via_dialect(hex, KespFlags::ENABLE_BLS_OPS_OUTSIDE_GUARD, OperatorSet::Default), direct(fn)) << hex;
  }
}

TEST(CoreDialect, UnassignedAndLongAtomsAreUnknown) {
  // 01, 02 and 24 are the quote, apply and softfork keywords, which dispatch_op does not treat as
  // operators. The longer atoms show that leading zeros are not stripped before the lookup.
  for (const char* hex : {"00", "01", "02", "0f", "1c", "1f", "23", "24", "2f", "3e", "ff", "0003", "000010", "0000000003"}) {
    EXPECT_EQ(via_dialect(hex, KespFlags::ENABLE_BLS_OPS_OUTSIDE_GUARD, OperatorSet::Bls), unknown(hex)) << hex;
    Allocator a;
    // Here the serialized form can differ from the raw hex: ff becomes 81ff and 0003 becomes
    // 820003.
    const std::string atom = to_hex(a, *a.new_atom(*zarn::hex_decode(hex)));
    EXPECT_EQ(via_dialect(hex, KespFlags::NO_UNKNOWN_OPS, OperatorSet::Bls), "unimplemented operator @ " + atom) << hex;
  }
  EXPECT_EQ(via_dialect("03", 0, OperatorSet::Default), direct(op_if));
  // 0003 is charged as an unknown operator: last byte 03 is class 0 with base 1, and the prefix 00
  // gives the multiplier 0 + 1.
  EXPECT_EQ(via_dialect("0003", 0, OperatorSet::Default), "1 80");
}

TEST(CoreDialect, DivisionFollowsTheFixedDivFlag) {
  EXPECT_EQ(via_dialect("13", 0, OperatorSet::Default), direct(op_div_deprecated));
  EXPECT_EQ(via_dialect("13", KespFlags::ENABLE_FIXED_DIV, OperatorSet::Default), direct(op_div));
  // The operator set has no say in which division runs; only the flag does.
  EXPECT_EQ(via_dialect("13", KespFlags::ENABLE_FIXED_DIV, OperatorSet::Bls), direct(op_div));
}

TEST(CoreDialect, SecpOpcodesNeedTheirFlag) {
  // Without the flag the charge comes from the bytes alone: the prefix 13d61f is 1299999, the
  // multiplier is one more, and the class 0 base is 1. In the same way 1c3a8f gives 1850000.
  EXPECT_EQ(via_dialect("13d61f00", 0, OperatorSet::Default), "1300000 80");
  EXPECT_EQ(via_dialect("1c3a8f00", 0, OperatorSet::Bls), "1850000 80");
  // The leading 84 is the length prefix of a four-byte atom.
  EXPECT_EQ(via_dialect("13d61f00", KespFlags::NO_UNKNOWN_OPS, OperatorSet::Default),
            "unimplemented operator @ 8413d61f00");
  EXPECT_EQ(via_dialect("13d61f00", KespFlags::ENABLE_SECP_OPS, OperatorSet::Default), direct(op_secp256k1_verify));
  EXPECT_EQ(via_dialect("1c3a8f00", KespFlags::ENABLE_SECP_OPS, OperatorSet::Default), direct(op_secp256r1_verify));
  // The match is on the whole atom, so changing the last byte to 01 falls back to the unknown
  // charge even with the flag on.
  EXPECT_EQ(via_dialect("13d61f01", KespFlags::ENABLE_SECP_OPS, OperatorSet::Default), unknown("13d61f01"));
}

TEST(CoreDialect, BaseOpcodesRouteToTheirOperators) {
  const std::pair<const char*, OpFn> ops[] = {
      {"03", op_if},       {"04", op_cons},     {"05", op_first},  {"06", op_rest},   {"07", op_listp},
      {"08", op_raise},    {"09", op_eq},       {"0a", op_gr_bytes}, {"0b", op_sha256}, {"0c", op_substr},
      {"0d", op_strlen},   {"0e", op_concat},   {"10", op_add},    {"11", op_subtract}, {"12", op_multiply},
      {"14", op_divmod},   {"15", op_gr},       {"16", op_ash},    {"17", op_lsh},    {"18", op_logand},
      {"19", op_logior},   {"1a", op_logxor},   {"1b", op_lognot}, {"1d", op_point_add},
      {"1e", op_pubkey_for_exp}, {"20", op_not}, {"21", op_any},   {"22", op_all},
  };
  // Flags 0 and the default set are enough for these opcodes; 13 is left to the division test
  // because its target depends on a flag.
  for (const auto& [hex, fn] : ops) EXPECT_EQ(via_dialect(hex, 0, OperatorSet::Default), direct(fn)) << hex;
}

// Inside a guard opened with extension 0 the interpreter hands the Bls set to the dialect.
TEST(CoreDialect, GuardSelectsTheBlsSet) {
  // (softfork (q . 200) (q . 0) (q . (48)) (q . ())) under NO_UNKNOWN_OPS: outside a guard 48 is
  // "unimplemented operator"; inside, op_coinid itself answers.
  Allocator a;
  // 8200c8 is 200 in two bytes; the leading zero keeps c8 from reading as a negative number. The
  // guarded program ff3080 is the list (48), a call with no operands.
  NodePtr program = parse(a, "ff24ffff018200c8ffff0180ffff01ff3080ffff018080");
  // Both flags matter: the first makes extension 0 known, the second turns an unrouted 48 into an
  // error instead of a nil result costing 1.
  EvalResult r = run_program(a, ZarnDialect(KespFlags::ENABLE_BLS_OPS | KespFlags::NO_UNKNOWN_OPS), program, kNil, 0);
  Allocator b;
  // The guarded call has an empty operand list, so the reference call gets nil. Only the messages
  // are compared, as the error nodes belong to different arenas.
  EvalResult want = op_coinid(b, kNil, 0);
  ASSERT_FALSE(want.ok());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, want.error().message);
  EXPECT_NE(r.error().message, "unimplemented operator");

  Allocator c;
  // The same flags with no guard: ENABLE_BLS_OPS by itself does not open opcode 48 to the outer
  // program.
  NodePtr outside = parse(c, "ff3080");
  EvalResult r2 = run_program(c, ZarnDialect(KespFlags::ENABLE_BLS_OPS | KespFlags::NO_UNKNOWN_OPS), outside, kNil, 0);
  ASSERT_FALSE(r2.ok());
  EXPECT_EQ(r2.error().message, "unimplemented operator");
}

TEST(CoreDialect, OperatorNames) {
  EXPECT_EQ(operator_name(std::vector<uint8_t>{0x03}), "i");
  EXPECT_EQ(operator_name(std::vector<uint8_t>{0x3b}), "bls_verify");
  EXPECT_EQ(operator_name(std::vector<uint8_t>{0x0f}), "");
  EXPECT_EQ(operator_name(std::vector<uint8_t>{0x13, 0xd6, 0x1f, 0x00}), "secp256k1_verify");
}

}  // namespace
}  // namespace veriz
