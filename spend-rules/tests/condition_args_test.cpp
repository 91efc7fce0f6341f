/*
 * Checks how raw condition data becomes typed values, from single atoms up to whole argument
 * lists. Rows of text are built into nodes in an allocator, passed to the parser under test, and
 * compared with an expected value or error code. The layers are covered from the bottom up:
 * integer sanitizing, opcode recognition, opcode costs, then parse_condition_args, which depends
 * on the same integer rules. The big argument table compares error codes only; a separate test
 * pins which node an error names, and the last one covers the memo hint of CREATE_COIN.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "tree_builder.h"
#include "zarn/consensus/condition_opcodes.h"
#include "zarn/consensus/gen/sanitize_int.h"

namespace zarn::consensus {
namespace {

using test_tree::build;
using Kind = Condition::Kind;
using SK = SanitizedUint::Kind;

// Overflow in either direction is a successful result with its own kind, so that callers can
// decide what it means; only badly encoded atoms and pairs are errors. The width counts value
// bytes without the zero that keeps the sign bit clear: with a width of 4, 0x00ffffffff fits
// although it is five bytes long, while 0x0100000000 has five value bytes and overflows. The sign
// wins over the length, as the eleven-byte 0xff00... is a negative overflow.
TEST(SanitizeUint, Table) {
  struct Case {
    const char* atom;
    uint32_t max_bytes;
    std::optional<SanitizedUint> expected;  // nullopt: fails with the given code
  } cases[] = {
      {"0x", 8, SanitizedUint::ok(0)},
      {"0x00", 8, std::nullopt},  // redundant zero
      {"0x007f", 8, std::nullopt},
      {"0x0080", 8, SanitizedUint::ok(128)},
      {"0x80", 8, SanitizedUint{SK::NegativeOverflow, 0}},
      {"0xff00000000000000000000", 8, SanitizedUint{SK::NegativeOverflow, 0}},
      {"0x0100000000", 4, SanitizedUint{SK::PositiveOverflow, 0}},
      {"0x00ffffffff", 4, SanitizedUint::ok(0xFFFFFFFF)},
      {"0x00ffffffffffffffff", 8, SanitizedUint::ok(std::numeric_limits<uint64_t>::max())},
      {"0x010000000000000000", 8, SanitizedUint{SK::PositiveOverflow, 0}},
      {"0x7fffffffffffffff", 8, SanitizedUint::ok(0x7FFFFFFFFFFFFFFF)},
      {"(1)", 8, std::nullopt},
  };
  for (const Case& c : cases) {
    veriz::Allocator a;
    const NodePtr n = build(a, c.atom);
    auto r = sanitize_uint(a, n, c.max_bytes, ErrorCode::AssertHeightRelative);
    if (c.expected) {
      // This must be an ASSERT, since the next line dereferences the result. It also ends the
      // whole test, so rows after a failing one are not run.
      ASSERT_TRUE(r.ok()) << c.atom;
      EXPECT_EQ(*r, *c.expected) << c.atom;
    } else {
      ASSERT_FALSE(r.ok()) << c.atom;
      // The comparison covers the node as well as the code: the error has to name the very atom or
      // pair that was passed in.
      EXPECT_EQ(r.error(), ValidationErr(n, ErrorCode::AssertHeightRelative)) << c.atom;
    }
  }
}

// Unlike sanitize_uint, parse_amount has no overflow result. Negative, too large, redundantly
// padded and pair inputs all end in the caller's code, naming the offending node.
TEST(SanitizeUint, ParseAmountTurnsOverflowIntoTheCode) {
  veriz::Allocator a;
  for (const char* atom : {"0x80", "0x010000000000000000", "0x00", "(1)"}) {
    const NodePtr n = build(a, atom);
    EXPECT_EQ(parse_amount(a, n, ErrorCode::AssertMyAmountFailed).error(),
              ValidationErr(n, ErrorCode::AssertMyAmountFailed))
        << atom;
  }
  // The empty atom is the valid encoding of zero, whereas 0x00 in the loop above is refused as a
  // redundant byte.
  EXPECT_EQ(*parse_amount(a, build(a, "0x"), ErrorCode::AssertMyAmountFailed), 0u);
  EXPECT_EQ(*parse_amount(a, build(a, "0x00ffffffffffffffff"), ErrorCode::AssertMyAmountFailed),
            std::numeric_limits<uint64_t>::max());
}

// One-byte opcodes such as 0x33 are known without flags, but 0x2b and 0x5a need the softfork flag,
// and so do two-byte opcodes. A two-byte opcode may not start with zero, so 0x002a stays unknown
// even with the flag, as do the empty atom, three-byte atoms and pairs.
TEST(ConditionOpcodes, Recognition) {
  constexpr uint32_t SF = ENABLE_SOFTFORK_CONDITION;
  struct Case {
    const char* atom;
    uint32_t flags;
    // An unknown opcode is an empty optional and not an error; what to do with it is left to the
    // caller.
    std::optional<ConditionOpcode> expected;
  } cases[] = {
      {"0x01", 0, 1},           {"0x02", SF, std::nullopt}, {"0x00", SF, std::nullopt}, {"0x2a", SF, std::nullopt},
      {"0x31", 0, 49},          {"0x33", 0, 51},            {"0x35", 0, std::nullopt}, {"0x4c", 0, 76},
      {"0x4d", 0, std::nullopt}, {"0x57", 0, 87},           {"0x2b", 0, std::nullopt}, {"0x2b", SF, 43},
      {"0x30", SF, 48},         {"0x5a", 0, std::nullopt},  {"0x5a", SF, 90},          {"0x0126", 0, std::nullopt},
      {"0x0126", SF, 0x0126},   {"0xffff", SF, 0xFFFF},     {"0x002a", SF, std::nullopt},
      {"0x", SF, std::nullopt}, {"0x000033", SF, std::nullopt}, {"0x010000", SF, std::nullopt},
      {"(51)", SF, std::nullopt},
  };
  for (const Case& c : cases) {
    veriz::Allocator a;
    EXPECT_EQ(parse_opcode(a, build(a, c.atom), c.flags), c.expected) << c.atom << " flags " << c.flags;
  }
}

TEST(ConditionOpcodes, Costs) {
  EXPECT_EQ(condition_cost(AGG_SIG_PARENT), 1200000u);
  EXPECT_EQ(condition_cost(AGG_SIG_ME), 1200000u);
  EXPECT_EQ(condition_cost(CREATE_COIN), 1800000u);
  EXPECT_EQ(condition_cost(RESERVE_FEE), 0u);
  EXPECT_EQ(condition_cost(SOFTFORK), 0u);  // charged through its argument instead
  // Samples of the cost table, which is indexed by the low byte of a two-byte opcode. For 0x0126
  // that byte is 0x26 = 38, giving 1000, the value the argument table below expects for both
  // 0x0126 and 0x2a26.
  const std::pair<size_t, uint64_t> rows[] = {
      {0, 100},        {1, 106},        {2, 112},         {3, 119},           {15, 248},
      {16, 263},       {38, 1000},      {39, 1060},       {64, 4840},         {76, 10000},
      {100, 42900},    {128, 234000},   {192, 11300000},  {254, 487000000},   {255, 517000000},
  };
  for (auto [i, cost] : rows) EXPECT_EQ(kTwoByteOpcodeCost[i], cost) << i;
}

constexpr uint32_t STRICT = STRICT_ARGS_COUNT;
constexpr uint32_t NUC = NO_UNKNOWN_CONDS;

// One row of the argument table. The ok field selects which of the later fields are compared, so
// the other ones hold fillers.
struct ArgCase {
  ConditionOpcode op;
  const char* args;  // {0} is a 32-byte atom, {1} a 48-byte atom
  uint32_t flags;
  bool ok;
  Kind kind;        // when ok
  uint64_t value;   // when ok
  ErrorCode code;   // when failing
};

// The default value is still compared: a row that leaves it out asserts that the parsed value is
// 0, also for kinds that carry no number. The error code is a filler.
ArgCase good(ConditionOpcode op, const char* args, uint32_t flags, Kind kind, uint64_t value = 0) {
  return {op, args, flags, true, kind, value, ErrorCode::GeneratorRuntimeError};
}
// Kind::Skip and 0 are fillers here and are not compared for a failing row.
ArgCase bad(ConditionOpcode op, const char* args, uint32_t flags, ErrorCode code) {
  return {op, args, flags, false, Kind::Skip, 0, code};
}

// Many rows break two rules at once or differ only in their flags, which pins the order of the
// checks and the effect of each flag. Keep such pairs together when editing: ({1} 0x01 3) for
// opcode 50 fails with no flags, passes with AGG_SIG_ARGS and fails again once COND_ARGS_NIL is
// added, while opcode 43 accepts the same list with no flags.
TEST(ConditionArgs, Table) {
  using E = ErrorCode;
  // For the time locks, a lower bound (80 to 83) that is negative always holds and is skipped,
  // while one that overflows can never hold and fails. The "before" locks (84 to 87) are the
  // reverse. Relative locks skip as SkipRelativeCondition, not Skip. Widths vary too: 0x0100000000
  // is too large for opcode 81 but an ordinary value for 85. A one-byte softfork condition scales
  // its argument by 10000, so (5) costs 50000.
  const ArgCase cases[] = {
      good(1, "(1 2 . 3)", STRICT, Kind::Skip),
      // CREATE_COIN amounts and list ends.
      bad(51, "({0} 0x00)", 0, E::InvalidCoinAmount),
      bad(51, "({0} 0x80)", 0, E::NegativeAmount),
      bad(51, "({0} (1))", 0, E::InvalidCoinAmount),
      good(51, "({0} 0x00ffffffffffffffff)", 0, Kind::CreateCoin, std::numeric_limits<uint64_t>::max()),
      bad(51, "({0} 0x010000000000000000)", 0, E::AmountExceedsMaximum),
      good(51, "({0} 0x)", 0, Kind::CreateCoin, 0),
      bad(51, "(#01:31 1)", 0, E::InvalidPuzzleHash),
      bad(51, "((1) 1)", 0, E::InvalidPuzzleHash),
      bad(51, "({0})", 0, E::InvalidCondition),
      bad(51, "()", 0, E::InvalidCondition),
      good(51, "({0} 1 . 5)", 0, Kind::CreateCoin, 1),
      bad(51, "({0} 1 . 5)", STRICT, E::InvalidCondition),
      good(51, "({0} 1 ({0}) 7)", 0, Kind::CreateCoin, 1),
      bad(51, "({0} 1 ({0}) 7)", STRICT, E::InvalidCondition),
      good(51, "({0} 1 ({0}))", STRICT, Kind::CreateCoin, 1),
      // STRICT checks the count before reading the argument.
      bad(52, "(0x00 5)", STRICT, E::InvalidCondition),
      bad(52, "()", STRICT, E::InvalidCondition),
      bad(52, "()", 0, E::InvalidCondition),
      bad(52, "(5 . 6)", STRICT, E::InvalidCondition),
      good(52, "(5 6)", 0, Kind::ReserveFee, 5),
      good(52, "(5 . 6)", 0, Kind::ReserveFee, 5),
      bad(52, "(0x00)", 0, E::ReserveFeeConditionFailed),
      bad(52, "(-1)", 0, E::ReserveFeeConditionFailed),
      // Signatures.
      bad(50, "({1} 0x01 3)", 0, E::InvalidCondition),
      good(50, "({1} 0x01 3)", AGG_SIG_ARGS, Kind::AggSigMe),
      bad(50, "({1} 0x01 3)", AGG_SIG_ARGS | COND_ARGS_NIL, E::InvalidCondition),
      good(50, "({1} 0x01 . 0x01)", 0, Kind::AggSigMe),
      bad(50, "({1} 0x01 . 0x01)", COND_ARGS_NIL, E::InvalidCondition),
      good(49, "({1} 0x01 3)", STRICT | AGG_SIG_ARGS, Kind::AggSigUnsafe),
      bad(49, "({1})", 0, E::InvalidCondition),
      bad(50, "(#01:47 0x01)", 0, E::InvalidPubkey),
      bad(50, "(#01:49 0x01)", 0, E::InvalidPubkey),
      bad(50, "((1) 0x01)", 0, E::InvalidPubkey),
      bad(50, "({1} #01:1025)", 0, E::InvalidMessage),
      bad(50, "({1} (1))", 0, E::InvalidMessage),
      good(50, "({1} #01:1024)", COND_ARGS_NIL, Kind::AggSigMe),
      good(43, "({1} 0x01 3)", 0, Kind::AggSigParent),
      bad(43, "({1} 0x01 3)", STRICT, E::InvalidCondition),
      bad(43, "({1} 0x01 . 3)", STRICT, E::InvalidCondition),
      bad(43, "(#01:47 0x01 3)", STRICT, E::InvalidPubkey),  // read before the list end
      good(44, "({1} 0x01)", STRICT, Kind::AggSigPuzzle),
      good(45, "({1} 0x01)", 0, Kind::AggSigAmount),
      good(46, "({1} 0x01)", 0, Kind::AggSigPuzzleAmount),
      good(47, "({1} 0x01)", 0, Kind::AggSigParentAmount),
      good(48, "({1} 0x01)", 0, Kind::AggSigParentPuzzle),
      // Announcements and id assertions.
      bad(60, "(#01:1025)", 0, E::InvalidCoinAnnouncement),
      good(60, "(0x)", STRICT, Kind::CreateCoinAnnouncement),
      bad(62, "((1))", 0, E::InvalidPuzzleAnnouncement),
      bad(61, "(#01:31)", 0, E::AssertCoinAnnouncementFailed),
      bad(63, "(#01:33)", 0, E::AssertPuzzleAnnouncementFailed),
      bad(64, "(0x)", 0, E::AssertConcurrentSpendFailed),
      bad(65, "(#01:31)", 0, E::AssertConcurrentPuzzleFailed),
      bad(70, "(#01:31)", 0, E::AssertMyCoinIdFailed),
      bad(71, "(#01:31)", 0, E::AssertMyParentIdFailed),
      bad(72, "(#01:31)", 0, E::AssertMyPuzzlehashFailed),
      bad(72, "({0} {0})", STRICT, E::InvalidCondition),
      good(72, "({0} {0})", 0, Kind::AssertMyPuzzlehash),
      bad(73, "(0x80)", 0, E::AssertMyAmountFailed),
      bad(74, "(-1)", 0, E::AssertMyBirthSecondsFailed),
      good(74, "(0x00ffffffffffffffff)", 0, Kind::AssertMyBirthSeconds, std::numeric_limits<uint64_t>::max()),
      bad(75, "(0x0100000000)", 0, E::AssertMyBirthHeightFailed),
      good(75, "(0x00ffffffff)", 0, Kind::AssertMyBirthHeight, 0xFFFFFFFF),
      good(76, "(1)", 0, Kind::AssertEphemeral),
      bad(76, "(1)", STRICT, E::InvalidCondition),
      bad(76, "0x01", STRICT, E::InvalidCondition),
      good(76, "()", STRICT, Kind::AssertEphemeral),
      // Time and height locks: widths and what overflow means differ per opcode.
      good(80, "(-1)", 0, Kind::SkipRelativeCondition),
      bad(80, "(0x010000000000000000)", 0, E::AssertSecondsRelative),
      good(80, "(0x00ffffffffffffffff)", 0, Kind::AssertSecondsRelative, std::numeric_limits<uint64_t>::max()),
      bad(81, "(0x0100000000)", 0, E::AssertSecondsAbsolute),
      good(81, "(0x00ffffffff)", 0, Kind::AssertSecondsAbsolute, 0xFFFFFFFF),
      good(81, "(-1)", 0, Kind::Skip),
      good(82, "(-1)", 0, Kind::SkipRelativeCondition),
      bad(82, "(0x0100000000)", 0, E::AssertHeightRelative),
      good(83, "(-1)", 0, Kind::Skip),
      bad(83, "(0x0100000000)", 0, E::AssertHeightAbsolute),
      bad(83, "(0x00)", 0, E::AssertHeightAbsolute),
      bad(84, "(-1)", 0, E::AssertBeforeSecondsRelative),
      good(84, "(0x010000000000000000)", 0, Kind::SkipRelativeCondition),
      bad(85, "(-1)", 0, E::AssertBeforeSecondsAbsolute),
      good(85, "(0x0100000000)", 0, Kind::AssertBeforeSecondsAbsolute, 0x100000000),
      good(85, "(0x010000000000000000)", 0, Kind::Skip),
      bad(86, "(-1)", 0, E::AssertBeforeHeightRelative),
      good(86, "(0x0100000000)", 0, Kind::SkipRelativeCondition),
      bad(87, "(-1)", 0, E::AssertBeforeHeightAbsolute),
      good(87, "(0x0100000000)", 0, Kind::Skip),
      bad(87, "(5 6)", STRICT, E::InvalidCondition),
      bad(80, "()", 0, E::InvalidCondition),
      // Softfork costs.
      good(90, "(5)", 0, Kind::Softfork, 50000),
      good(90, "(5 6 7)", STRICT, Kind::Softfork, 50000),
      good(90, "(0x)", 0, Kind::Softfork, 0),
      bad(90, "(0x0100000000)", 0, E::InvalidSoftforkCost),
      bad(90, "(-1)", 0, E::InvalidSoftforkCost),
      bad(90, "(5)", NUC, E::InvalidConditionOpcode),
      bad(90, "()", 0, E::InvalidCondition),
      good(0x0126, "(1 2 3)", STRICT, Kind::Softfork, 1000),
      good(0x2a26, "()", 0, Kind::Softfork, 1000),
      good(0x0100, "()", 0, Kind::Softfork, 100),
      good(0xff00, "()", 0, Kind::Softfork, 100),
      good(0x01ff, "()", 0, Kind::Softfork, 517000000),
      bad(0x0126, "()", NUC, E::InvalidConditionOpcode),
  };
  for (const ArgCase& c : cases) {
    veriz::Allocator a;
    // The atoms must come from the same allocator as the argument list, because the list refers to
    // them by node.
    const NodePtr ph = build(a, "#aa:32");
    const NodePtr pk = build(a, "#bb:48");
    // The order in the braces fixes the placeholders: ph replaces {0} and pk replaces {1}.
    const NodePtr args = build(a, c.args, {ph, pk});
    auto r = parse_condition_args(a, args, c.op, c.flags);
    // Opcode, arguments and flags together identify a row, since the same arguments recur with
    // other flags.
    const std::string label = std::to_string(c.op) + " " + c.args + " flags " + std::to_string(c.flags);
    if (c.ok) {
      // The streamed part is evaluated only when the assertion fails, so error() is not called on
      // a good result.
      ASSERT_TRUE(r.ok()) << label << " failed with " << error_code_name(r.error().code);
      EXPECT_EQ(r->kind, c.kind) << label;
      EXPECT_EQ(r->value, c.value) << label;
    } else {
      ASSERT_FALSE(r.ok()) << label;
      // Only the code is compared here; the node is the subject of the FailingNodes test.
      EXPECT_EQ(r.error().code, c.code) << label << " got " << error_code_name(r.error().code);
    }
  }
}

// Callers see the node of an error as well as its code, so these cases pin it. Node handles are
// compared, not contents, which is why lists and results share one allocator.
TEST(ConditionArgs, FailingNodes) {
  veriz::Allocator a;
  // STRICT: a missing argument names the list, a second argument names the rest after the first.
  NodePtr args = build(a, "(5 6)");
  // For (5 6) the expected node is the tail (6), not the atom 6 and not the whole list.
  EXPECT_EQ(parse_condition_args(a, args, RESERVE_FEE, STRICT).error().node, a.node_view(args).rest);
  // Neither AGG_SIG flag: the list that starts with the message is named.
  const NodePtr pk = build(a, "#bb:48");
  args = build(a, "({0} 0x01 3)", {pk});
  // The surplus item is the 3, yet the named node is (0x01 3), one step after the key.
  EXPECT_EQ(parse_condition_args(a, args, AGG_SIG_ME, 0).error().node, a.node_view(args).rest);
  // A bad amount names the amount atom.
  args = build(a, "(#aa:32 0x80)");
  // Rest and then first walks to the second element, the 0x80 atom itself and not the list cell
  // that holds it.
  EXPECT_EQ(parse_condition_args(a, args, CREATE_COIN, 0).error().node, a.node_view(a.node_view(args).rest).first);
  // Softfork cost overflow and NO_UNKNOWN_CONDS name the argument list itself.
  args = build(a, "(0x0100000000)");
  EXPECT_EQ(parse_condition_args(a, args, SOFTFORK, 0).error().node, args);
  // The same list would be accepted for 0x0126 without the flag, so its content plays no part in
  // this error.
  EXPECT_EQ(parse_condition_args(a, args, 0x0126, NUC).error().node, args);
}

// The third argument gives a hint only if it is a list whose first element is an atom of at most
// 32 bytes: 32 bytes pass and 33 do not. Further memos are ignored, and an unusable hint is no
// error, so the condition still parses.
TEST(ConditionArgs, CreateCoinHint) {
  struct Case {
    const char* args;
    // Only the sign is read, so 1 merely means that a hint is expected.
    int hint;  // -1: no hint; otherwise the memo list's first element is the hint
  } cases[] = {
      {"({0} 1 ({1}))", 1},        {"({0} 1 ({2} 5 6))", 1},  {"({0} 1 (0x))", 1},
      {"({0} 1 (#01:33))", -1},    {"({0} 1 ((1)))", -1},      {"({0} 1 {1})", -1},
      {"({0} 1 ())", -1},          {"({0} 1)", -1},
  };
  for (const Case& c : cases) {
    veriz::Allocator a;
    const NodePtr ph = build(a, "#aa:32");
    const NodePtr h32 = build(a, "#cc:32");
    const NodePtr h5 = build(a, "0x0102030405");
    // The placeholders differ from those of the argument table: {1} is a 32-byte hint and {2} a
    // five-byte one.
    const NodePtr args = build(a, c.args, {ph, h32, h5});
    auto r = parse_condition_args(a, args, CREATE_COIN, 0);
    ASSERT_TRUE(r.ok()) << c.args;
    EXPECT_EQ(r->n1, ph) << c.args;
    if (c.hint < 0) {
      // Nil in n2 stands for "no hint".
      EXPECT_EQ(r->n2, veriz::kNil) << c.args;
    } else {
      // The list is (puzzle-hash amount memos), so two rests and a first reach the memos.
      const NodePtr memos = a.node_view(a.node_view(a.node_view(args).rest).rest).first;
      // Equal handles show that the hint is the node already in the memo list and not a new atom.
      EXPECT_EQ(r->n2, a.node_view(memos).first) << c.args;
    }
  }
}

}  // namespace
}  // namespace zarn::consensus
