/*
 * Tests parse_spends() on whole bundles and NewCoinSet on its own. A bundle is written as text
 * with numbered placeholders; run() has build() turn it into nodes in the fixture's allocator,
 * parses them under the given flags and budget, and hands back either the recorded conditions or
 * an error made of a node and a code. The tests then compare codes, nodes, costs or recorded
 * fields. SetUp() fills subs_ before a test body runs, and result_ holds the tree of the latest
 * run only, so checks against it belong before the next run.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tree_builder.h"
#include "zarn/consensus/coin_id.h"
#include "zarn/consensus/gen/conditions.h"
#include "zarn/platform/hex.h"
#include "zarn/platform/sha256.h"

namespace zarn::consensus {
namespace {

using test_tree::build;

// Spend lists are written as the generator ROM's output: (spends . rest), each spend
// (parent puzzle_hash amount conditions). Substitutions available in the texts:
//   {0} parent P = 32 x 11        {1} puzzle hash PH = 32 x 22   {2} another puzzle hash PH2 = 32 x 33
//   {3} a 48-byte key             {4} id of the coin (P, PH, 10)
//   {5} SHA-256(id of (P, PH, 10)), the coin announcement of an empty message
//   {6} SHA-256(PH || 01), the puzzle announcement of message 01
//   {7} id of the coin (P, PH, 3)
class SpendFixture : public ::testing::Test {
 protected:
  // Ids and announcement hashes are computed here with coin_id() and sha256() rather than written
  // out, so the texts can refer to them by placeholder and stay consistent with P, PH and the
  // amounts 10 and 3.
  void SetUp() override {
    const Hash32 p = filled(0x11), ph = filled(0x22), ph2 = filled(0x33);
    const Hash32 id10 = coin_id(p, ph, 10);
    const Hash32 id3 = coin_id(p, ph, 3);
    // The hashed input is the 32 bytes of PH followed by the one message byte, hence 33 bytes with
    // the message at index 32.
    uint8_t ph_msg[33];
    std::copy(ph.begin(), ph.end(), ph_msg);
    ph_msg[32] = 0x01;
    // The position in this vector is the placeholder number, and some tests also index it
    // directly, such as subs_[2] for PH2. New entries go at the end, since inserting one earlier
    // would shift the meaning of existing texts.
    subs_ = {atom(p),
             atom(ph),
             atom(ph2),
             build(a_, "#bb:48"),
             atom(id10),
             atom(zarn::sha256(id10)),
             atom(zarn::sha256(std::span<const uint8_t>(ph_msg, 33))),
             atom(id3)};
  }

  static Hash32 filled(uint8_t b) {
    Hash32 h;
    h.fill(b);
    return h;
  }
  NodePtr atom(std::span<const uint8_t> bytes) { return *a_.new_atom(bytes); }

  // Adds the outer pair of parentheses, so the caller passes just the spend list: "()" becomes
  // "(())", a result whose first element is an empty list. The visitor type defaults to the no-op
  // one, which sets no eligibility flags; the default budget is far above what the bundles here
  // cost.
  template <typename V = NoOpVisitor>
  ValidationResult<NodeSpendBundleConditions> run(const std::string& spends, uint32_t flags = 0,
                                                  uint64_t budget = 100000000000ULL) {
    std::string text("(");
    text.append(spends).append(")");
    result_ = build(a_, text, subs_);
    return parse_spends<V>(a_, result_, budget, flags);
  }

  // The nodes in subs_ and result_ live in this allocator. Successive runs in one test share it,
  // so nodes from earlier runs and the placeholder atoms stay valid.
  veriz::Allocator a_;
  std::vector<NodePtr> subs_;
  NodePtr result_ = veriz::kNil;
};

// One row of the table: a label for failure messages, the spend list, the flags for the run and
// the expected outcome.
struct BundleCase {
  const char* what;
  const char* spends;
  uint32_t flags;
  std::optional<ErrorCode> code;  // nullopt: the bundle is valid
};

// Rows named "beats" break two rules at once, and the expected code shows which check comes first.
// In "minting beats fee" the outputs total 11 against a coin of 10 and a fee of 5 is also asked
// for, yet MintingCoin is reported. Window rows sit on the boundary: at least 10 and before 10
// leaves nothing, while before 11 leaves exactly 10. The fee rows do the same: 10 in and 9 out
// covers a fee of 1, but 10 out does not.
TEST_F(SpendFixture, BundleTable) {
  using E = ErrorCode;
  // With this flag, a spend of a coin created in the same bundle may not carry a relative or birth
  // condition. The same text with (82 1) is accepted without the flag, and (82 -1) is refused with
  // it although a negative height records no bound.
  constexpr uint32_t NREL = NO_RELATIVE_CONDITIONS_ON_EPHEMERAL;
  // Spend A is (P, PH, 10) with id {4}; a child (id {4}, PH2, 3) of A is spent by B.
  const BundleCase cases[] = {
      {"empty spend list", "()", 0, std::nullopt},
      {"no conditions", "(({0} {1} 10 ()))", 0, std::nullopt},
      {"outputs differing only in hint", "(({0} {1} 10 ((51 {2} 1 ({1})) (51 {2} 1 ({2})))))", 0, E::DuplicateOutput},
      {"outputs differing in amount", "(({0} {1} 10 ((51 {2} 1) (51 {2} 2))))", 0, std::nullopt},
      {"same coin twice", "(({0} {1} 10 ()) ({0} {1} 10 ()))", 0, E::DoubleSpend},
      {"same parent, other amount", "(({0} {1} 10 ()) ({0} {1} 11 ()))", 0, std::nullopt},
      {"31-byte parent", "((#11:31 {1} 10 ()))", 0, E::InvalidParentId},
      {"pair puzzle hash", "(({0} ({1}) 10 ()))", 0, E::InvalidPuzzleHash},
      {"redundant amount", "(({0} {1} 0x000a ()))", 0, E::InvalidCoinAmount},
      {"negative amount", "(({0} {1} -1 ()))", 0, E::InvalidCoinAmount},
      {"three-element spend", "(({0} {1} 10))", 0, E::InvalidCondition},
      {"elements after the conditions", "(({0} {1} 10 () 5 6))", 0, std::nullopt},
      {"spend list ends in 01", "(({0} {1} 10 ()) . 1)", 0, E::InvalidCondition},
      {"condition list ends in 01", "(({0} {1} 10 ((1) . 1)))", 0, E::InvalidCondition},
      {"condition is an atom", "(({0} {1} 10 (5)))", 0, E::InvalidCondition},
      {"unknown opcode skipped", "(({0} {1} 10 ((2 3) (0x0126))))", 0, std::nullopt},
      {"unknown opcode refused", "(({0} {1} 10 ((2 3))))", NO_UNKNOWN_CONDS, E::InvalidConditionOpcode},
      {"pair opcode refused", "(({0} {1} 10 (((51) 3))))", NO_UNKNOWN_CONDS, E::InvalidConditionOpcode},
      {"seconds window empty", "(({0} {1} 10 ((80 10) (84 10))))", 0, E::ImpossibleSecondsRelativeConstraints},
      {"seconds window open", "(({0} {1} 10 ((80 10) (84 11))))", 0, std::nullopt},
      {"height window empty, before first", "(({0} {1} 10 ((86 5) (82 5))))", 0,
       E::ImpossibleHeightRelativeConstraints},
      {"birth heights agree", "(({0} {1} 10 ((75 5) (75 5))))", 0, std::nullopt},
      {"birth heights differ", "(({0} {1} 10 ((75 5) (75 6))))", 0, E::AssertMyBirthHeightFailed},
      {"birth seconds differ", "(({0} {1} 10 ((74 5) (74 6))))", 0, E::AssertMyBirthSecondsFailed},
      {"my amount", "(({0} {1} 10 ((73 10))))", 0, std::nullopt},
      {"my amount wrong", "(({0} {1} 10 ((73 11))))", 0, E::AssertMyAmountFailed},
      {"my puzzle hash", "(({0} {1} 10 ((72 {1}))))", 0, std::nullopt},
      {"my puzzle hash wrong", "(({0} {1} 10 ((72 {2}))))", 0, E::AssertMyPuzzlehashFailed},
      {"my parent", "(({0} {1} 10 ((71 {0}))))", 0, std::nullopt},
      {"my parent wrong", "(({0} {1} 10 ((71 {1}))))", 0, E::AssertMyParentIdFailed},
      {"my coin id", "(({0} {1} 10 ((70 {4}))))", 0, std::nullopt},
      {"my coin id wrong", "(({0} {1} 10 ((70 {1}))))", 0, E::AssertMyCoinIdFailed},
      {"fee sum overflows", "(({0} {1} 10 ((52 0x00ffffffffffffffff) (52 1))))", 0, E::ReserveFeeConditionFailed},
      // Bundle checks, in their fixed order.
      {"minting beats fee", "(({0} {1} 10 ((51 {2} 11) (52 5))))", 0, E::MintingCoin},
      {"fee not covered", "(({0} {1} 10 ((51 {2} 10) (52 1))))", 0, E::ReserveFeeConditionFailed},
      {"fee covered", "(({0} {1} 10 ((51 {2} 9) (52 1))))", 0, std::nullopt},
      {"height absolute window empty", "(({0} {1} 10 ((83 5) (87 5))))", 0, E::ImpossibleHeightAbsoluteConstraints},
      {"height absolute window open", "(({0} {1} 10 ((83 5) (87 6))))", 0, std::nullopt},
      {"before height 0 alone", "(({0} {1} 10 ((87 0))))", 0, E::ImpossibleHeightAbsoluteConstraints},
      {"seconds absolute window empty", "(({0} {1} 10 ((81 7) (85 7))))", 0,
       E::ImpossibleSecondsAbsoluteConstraints},
      {"height beats seconds", "(({0} {1} 10 ((81 7) (85 7) (83 5) (87 5))))", 0,
       E::ImpossibleHeightAbsoluteConstraints},
      {"concurrent spend of itself", "(({0} {1} 10 ((64 {4}))))", 0, std::nullopt},
      {"concurrent spend missing", "(({0} {1} 10 ((64 {2}))))", 0, E::AssertConcurrentSpendFailed},
      {"concurrent puzzle", "(({0} {1} 10 ((65 {1}))))", 0, std::nullopt},
      {"concurrent puzzle missing", "(({0} {1} 10 ((65 {2}))))", 0, E::AssertConcurrentPuzzleFailed},
      {"concurrent spend beats puzzle", "(({0} {1} 10 ((65 {2}) (64 {2}))))", 0, E::AssertConcurrentSpendFailed},
      {"coin announcement, empty message", "(({0} {1} 10 ((60 0x) (61 {5}))))", 0, std::nullopt},
      {"coin announcement missing", "(({0} {1} 10 ((60 0x01) (61 {5}))))", 0, E::AssertCoinAnnouncementFailed},
      {"puzzle announcement", "(({0} {1} 10 ((62 0x01) (63 {6}))))", 0, std::nullopt},
      {"puzzle announcement missing", "(({0} {1} 10 ((62 0x02) (63 {6}))))", 0, E::AssertPuzzleAnnouncementFailed},
      {"coin announcement beats ephemeral", "(({0} {1} 10 ((76) (61 {1}))))", 0, E::AssertCoinAnnouncementFailed},
      {"ephemeral beats puzzle announcement", "(({0} {1} 10 ((76) (63 {1}))))", 0, E::AssertEphemeralFailed},
      {"ephemeral child", "(({0} {1} 10 ((51 {2} 3))) ({4} {2} 3 ((76))))", 0, std::nullopt},
      {"ephemeral child, child spent first", "(({4} {2} 3 ((76))) ({0} {1} 10 ((51 {2} 3))))", 0, std::nullopt},
      {"ephemeral, amount differs", "(({0} {1} 10 ((51 {2} 4))) ({4} {2} 3 ((76))))", 0, E::AssertEphemeralFailed},
      {"relative on ephemeral", "(({0} {1} 10 ((51 {2} 3))) ({4} {2} 3 ((82 1))))", NREL,
       E::EphemeralRelativeCondition},
      {"relative on ephemeral, allowed", "(({0} {1} 10 ((51 {2} 3))) ({4} {2} 3 ((82 1))))", 0, std::nullopt},
      {"relative on non-ephemeral", "(({0} {1} 10 ((82 1))))", NREL, std::nullopt},
      {"negative relative on ephemeral", "(({0} {1} 10 ((51 {2} 3))) ({4} {2} 3 ((82 -1))))", NREL,
       E::EphemeralRelativeCondition},
      {"birth height on ephemeral", "(({0} {1} 10 ((51 {2} 3))) ({4} {2} 3 ((75 1))))", NREL,
       E::EphemeralRelativeCondition},
  };
  for (const BundleCase& c : cases) {
    auto r = run(c.spends, c.flags);
    if (c.code) {
      // ASSERT rather than EXPECT, because the next line reads the error, which exists only when
      // the run failed. A row that wrongly succeeds therefore ends the whole table.
      ASSERT_FALSE(r.ok()) << c.what;
      EXPECT_EQ(r.error().code, *c.code) << c.what << ": got " << error_code_name(r.error().code);
    } else {
      // The streamed text is evaluated only when the expectation fails, so error() is not called
      // on a valid result.
      EXPECT_TRUE(r.ok()) << c.what << ": got " << error_code_name(r.error().code);
    }
  }
}

TEST_F(SpendFixture, ReportedNodes) {
  // Bundle-wide failures name the generator's result; a double spend names the second parent.
  auto r = run("(({0} {1} 10 ((51 {2} 11))))");
  // result_ is the tree built by the run just above, so this comparison has to come before the
  // next run() replaces it.
  EXPECT_EQ(r.error(), ValidationErr(result_, ErrorCode::MintingCoin));
  r = run("(({0} {1} 10 ()) ({0} {1} 10 ()))");
  // From the inside out: first of the result is the spend list, rest skips the first spend, and
  // first of that is the second spend. Its own first element is the parent id compared below.
  const NodePtr second = a_.node_view(a_.node_view(a_.node_view(result_).first).rest).first;
  EXPECT_EQ(r.error(), ValidationErr(a_.node_view(second).first, ErrorCode::DoubleSpend));
  // An unmet concurrent-spend assertion names the asserted atom.
  r = run("(({0} {1} 10 ((64 {2}))))");
  EXPECT_EQ(r.error(), ValidationErr(subs_[2], ErrorCode::AssertConcurrentSpendFailed));
  // A failed ASSERT_EPHEMERAL names the spend's parent id.
  r = run("(({0} {1} 10 ((76))))");
  EXPECT_EQ(r.error(), ValidationErr(subs_[0], ErrorCode::AssertEphemeralFailed));
}

TEST_F(SpendFixture, ConditionCostsAreChargedBeforeParsing) {
  // Exactly enough for one AGG_SIG_ME leaves nothing; one unit less fails even though the
  // condition's arguments are malformed.
  auto r = run("(({0} {1} 10 ((50 {3} 0x01))))", 0, 1200000);
  // A budget of 1200000 less the 1200000 charged for the signature is 0, which is still accepted:
  // the budget is an inclusive limit.
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->cost, 1200000u);
  // The key is one byte long and the message is absent. At 1199999 the charge fails before either
  // is looked at; with one unit more the charge succeeds and the bad key is reported instead.
  r = run("(({0} {1} 10 ((50 0x01))))", 0, 1199999);
  EXPECT_EQ(r.error().code, ErrorCode::CostExceeded);
  r = run("(({0} {1} 10 ((50 0x01))))", 0, 1200000);
  EXPECT_EQ(r.error().code, ErrorCode::InvalidPubkey);

  r = run("(({0} {1} 10 ((51 {2} 1) (49 {3} 0x) (43 {3} 0x) (90 5) (0x0126))))", ENABLE_SOFTFORK_CONDITION);
  ASSERT_TRUE(r.ok()) << error_code_name(r.error().code);
  // In condition order: the output costs 1800000, the two signatures 1200000 each, (90 5) costs
  // 50000 and the two-byte opcode 0x0126 costs 1000, for a total of 4251000.
  EXPECT_EQ(r->cost, 1800000u + 1200000 + 1200000 + 50000 + 1000);
  // Softfork costs go through the same budget.
  r = run("(({0} {1} 10 ((90 5))))", ENABLE_SOFTFORK_CONDITION, 49999);
  // The overrun from a softfork condition is reported against the nil node, not against the
  // condition.
  EXPECT_EQ(r.error(), ValidationErr(veriz::kNil, ErrorCode::CostExceeded));
  r = run("(({0} {1} 10 ((90 5))))", ENABLE_SOFTFORK_CONDITION, 50000);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->cost, 50000u);
  // Unknown conditions are free; without the softfork flag 90 is one of them.
  r = run("(({0} {1} 10 ((90 5) (2))))", 0, 0);
  EXPECT_TRUE(r.ok());
  // The budget is shared by all spends.
  r = run("(({0} {1} 10 ((51 {2} 1))) ({0} {2} 10 ((51 {2} 1))))", 0, 3599999);
  // Two outputs need 2 * 1800000 = 3600000, one more than the budget. The first spend leaves
  // 1799999, so the second fails; a budget counted per spend would have let both through. The
  // spends differ in puzzle hash, so this is not a double spend.
  EXPECT_EQ(r.error().code, ErrorCode::CostExceeded);
}

TEST_F(SpendFixture, AnnouncementBudgetPerSpend) {
  // One spend with `count` announcement-type conditions (all six kinds in turn); every assertion
  // is met by the announcements of the spend (P, PH, 10).
  auto spend = [](const char* parent, int count) {
    std::string s;
    s.append("(").append(parent).append(" {1} 10 (");
    // The two announcements come before the assertions that need them, but order does not matter,
    // since assertions are checked for the bundle as a whole. A spend with parent {2} has another
    // coin id, so its (61 {5}) is met by the announcement of the spend with parent {0} in the same
    // bundle.
    const char* kinds[] = {"(60 0x)", "(62 0x01)", "(61 {5})", "(63 {6})", "(64 {4})", "(65 {1})"};
    // With 1025 conditions the last index is 1024, and 1024 % 6 = 4 picks (64 {4}). The condition
    // that goes over the limit is thus a concurrent-spend assertion, which shows that such
    // assertions count as well.
    for (int i = 0; i < count; ++i) s.append(kinds[i % 6]);
    return s.append("))");
  };
  auto list = [](std::initializer_list<std::string> items) {
    std::string s("(");
    for (const std::string& i : items) s.append(i);
    return s.append(")");
  };
  EXPECT_TRUE(run(list({spend("{0}", 1024)}), LIMIT_ANNOUNCES).ok());
  auto r = run(list({spend("{0}", 1025)}), LIMIT_ANNOUNCES);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, ErrorCode::TooManyAnnouncements);
  // The same 1025 conditions pass when the flag is off, so the limit comes from LIMIT_ANNOUNCES
  // alone.
  EXPECT_TRUE(run(list({spend("{0}", 1025)}), 0).ok());
  // The budget starts again for the next spend.
  EXPECT_TRUE(run(list({spend("{0}", 1024), spend("{2}", 1024)}), LIMIT_ANNOUNCES).ok());
}

TEST_F(SpendFixture, RecordedFields) {
  // Repeated conditions are folded to the strictest value: heights 5 and 7 give at least 7, while
  // before-heights 20 and 9 give before 9. The larger or smaller value comes second in each
  // repeated pair, so keeping just the first would fail.
  auto r = run(
      "(({0} {1} 10 ((82 5) (82 7) (86 20) (86 9) (80 3) (84 100) (75 4) (74 8) (83 2) (83 9) (81 6) (85 50) "
      "(85 40) (87 30) (51 {2} 1 ({2})) (51 {1} 2) (51 {0} 3 (#01:33)) (50 {3} 0x01) (49 {3} 0x02) (52 4))) "
      "({4} {2} 7 ((84 5) (49 {3} 0x03))))");
  ASSERT_TRUE(r.ok()) << error_code_name(r.error().code);
  const NodeSpendBundleConditions& b = *r;
  ASSERT_EQ(b.spends.size(), 2u);
  const NodeSpend& s = b.spends[0];
  // coin_id() takes spans of fixed length 32, so the atoms are rewrapped from their data pointers;
  // this relies on both placeholders being 32 bytes long.
  EXPECT_EQ(s.coin_id, coin_id(std::span<const uint8_t, 32>(a_.atom(subs_[0]).data(), 32),
                               std::span<const uint8_t, 32>(a_.atom(subs_[1]).data(), 32), 10));
  EXPECT_EQ(s.parent_id, subs_[0]);
  EXPECT_EQ(s.puzzle_hash, subs_[1]);
  EXPECT_EQ(s.coin_amount, 10u);
  EXPECT_EQ(s.height_relative, 7u);
  EXPECT_EQ(s.before_height_relative, 9u);
  EXPECT_EQ(s.seconds_relative, 3u);
  EXPECT_EQ(s.before_seconds_relative, 100u);
  EXPECT_EQ(s.birth_height, 4u);
  EXPECT_EQ(s.birth_seconds, 8u);
  EXPECT_EQ(s.flags, HAS_RELATIVE_CONDITION);  // no eligibility bits from the no-op visitor
  ASSERT_EQ(s.create_coin.size(), 3u);
  // Outputs come out in condition order.
  EXPECT_EQ(s.create_coin.items()[0].amount, 1u);
  // The three outputs cover the hint cases: a 32-byte memo is kept as the hint, no memo list gives
  // nil, and a 33-byte memo also gives nil instead of an error.
  EXPECT_EQ(s.create_coin.items()[0].hint, subs_[2]);
  EXPECT_EQ(s.create_coin.items()[1].hint, veriz::kNil);
  EXPECT_EQ(s.create_coin.items()[2].hint, veriz::kNil);
  // The output holds its puzzle hash as bytes while subs_[0] is a node, so the two are compared as
  // hex.
  EXPECT_EQ(zarn::hex_encode(s.create_coin.items()[2].puzzle_hash), test_tree::atom_hex(a_, subs_[0]));
  ASSERT_EQ(s.agg_sig_me.size(), 1u);
  EXPECT_EQ(test_tree::atom_hex(a_, s.agg_sig_me[0].second), "01");
  EXPECT_TRUE(s.agg_sig_parent.empty());

  const NodeSpend& t = b.spends[1];
  EXPECT_EQ(t.before_seconds_relative, 5u);
  EXPECT_EQ(t.flags, HAS_RELATIVE_CONDITION);
  // The second spend sets only a before-seconds bound. The height limit of the first must not
  // carry over to it.
  EXPECT_FALSE(t.height_relative.has_value());

  EXPECT_EQ(b.height_absolute, 9u);
  EXPECT_EQ(b.seconds_absolute, 6u);
  EXPECT_EQ(b.before_height_absolute, 30u);
  EXPECT_EQ(b.before_seconds_absolute, 40u);
  EXPECT_EQ(b.reserve_fee, 4u);
  // Unsafe signatures are collected on the bundle, not on the spend: 02 comes from the first spend
  // and 03 from the second, in spend order.
  ASSERT_EQ(b.agg_sig_unsafe.size(), 2u);
  EXPECT_EQ(test_tree::atom_hex(a_, b.agg_sig_unsafe[0].second), "02");
  EXPECT_EQ(test_tree::atom_hex(a_, b.agg_sig_unsafe[1].second), "03");
  // The spent coins are 10 + 7 = 17 and the outputs 1 + 2 + 3 = 6. The difference of 11 covers the
  // reserved fee of 4.
  EXPECT_EQ(b.removal_amount, uint128_t(17));
  EXPECT_EQ(b.addition_amount, uint128_t(6));
  // Three outputs and three signatures, one of opcode 50 and two of opcode 49, make 5400000 +
  // 3600000 = 9000000. The other conditions in the text add nothing.
  EXPECT_EQ(b.cost, 3 * 1800000u + 3 * 1200000u);
}

TEST_F(SpendFixture, AmountsSumPast64Bits) {
  // The leading 00 keeps the amount positive, since atoms are read as signed numbers. The coins
  // share a parent but have different puzzle hashes, so they count as two distinct coins.
  auto r = run("(({0} {1} 0x00ffffffffffffffff ((51 {1} 0x00ffffffffffffffff))) ({0} {2} 0x00ffffffffffffffff ()))");
  ASSERT_TRUE(r.ok());
  // Twice 2^64 - 1 is 2^65 - 2; a 64-bit sum would wrap to 2^64 - 2.
  EXPECT_EQ(r->removal_amount, uint128_t(std::numeric_limits<uint64_t>::max()) * 2);
  EXPECT_EQ(r->addition_amount, uint128_t(std::numeric_limits<uint64_t>::max()));
}

// A negative bound is accepted and not recorded. For a relative condition the flag is still set,
// so the spend counts as having one; negative absolute conditions leave no mark on the spend.
TEST_F(SpendFixture, NegativeRelativeValueMarksTheSpendOnly) {
  auto r = run("(({0} {1} 10 ((82 -1))))");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->spends[0].flags, HAS_RELATIVE_CONDITION);
  EXPECT_FALSE(r->spends[0].height_relative.has_value());
  r = run("(({0} {1} 10 ((83 -1) (81 -1))))");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->spends[0].flags, 0u);
}

// In these rows a spend keeps the FF flag when its amount is odd, it recreates its own puzzle hash
// and amount, and a parent assertion, if present, is the second counted condition. An unknown (2)
// is skipped, so a 71 after it still counts as first, while (1) is counted and moves it to second.
// Asserting the coin id clears FF. The signature conditions clear DEDUP, and those of opcodes 43,
// 47, 48 and 50 clear FF too.
TEST_F(SpendFixture, Eligibility) {
  constexpr uint32_t FF = ELIGIBLE_FOR_FF, DEDUP = ELIGIBLE_FOR_DEDUP, REL = HAS_RELATIVE_CONDITION;
  struct Case {
    const char* what;
    const char* spend;  // one spend
    uint32_t flags;
  } cases[] = {
      {"parent asserted second", "({0} {1} 3 ((73 3) (71 {0}) (51 {1} 3)))", DEDUP | FF},
      {"parent asserted first", "({0} {1} 3 ((71 {0}) (73 3) (51 {1} 3)))", DEDUP},
      {"skipped unknown opcode is not counted", "({0} {1} 3 ((2) (71 {0}) (51 {1} 3)))", DEDUP},
      {"no-op condition is counted", "({0} {1} 3 ((1) (71 {0}) (51 {1} 3)))", DEDUP | FF},
      {"even amount", "({0} {1} 10 ((51 {1} 10)))", DEDUP},
      {"no output to itself", "({0} {1} 3 ((51 {2} 3)))", DEDUP},
      {"output of another amount", "({0} {1} 3 ((51 {1} 1)))", DEDUP},
      {"my coin id", "({0} {1} 3 ((70 {7}) (51 {1} 3)))", DEDUP},
      {"agg sig me", "({0} {1} 3 ((50 {3} 0x) (51 {1} 3)))", 0},
      {"agg sig unsafe", "({0} {1} 3 ((49 {3} 0x) (51 {1} 3)))", FF},
      {"agg sig puzzle", "({0} {1} 3 ((44 {3} 0x) (51 {1} 3)))", FF},
      {"agg sig amount", "({0} {1} 3 ((45 {3} 0x) (51 {1} 3)))", FF},
      {"agg sig puzzle amount", "({0} {1} 3 ((46 {3} 0x) (51 {1} 3)))", FF},
      {"agg sig parent", "({0} {1} 3 ((43 {3} 0x) (51 {1} 3)))", 0},
      {"agg sig parent amount", "({0} {1} 3 ((47 {3} 0x) (51 {1} 3)))", 0},
      {"agg sig parent puzzle", "({0} {1} 3 ((48 {3} 0x) (51 {1} 3)))", 0},
      {"relative condition", "({0} {1} 3 ((80 1) (51 {1} 3)))", DEDUP | FF | REL},
  };
  for (const Case& c : cases) {
    std::string spends("(");
    spends.append(c.spend).append(")");
    // The visitor has to be named here: the default no-op visitor would leave both eligibility
    // bits unset in every row.
    auto r = run<EligibilityVisitor>(spends, ENABLE_SOFTFORK_CONDITION);
    ASSERT_TRUE(r.ok()) << c.what << ": " << error_code_name(r.error().code);
    EXPECT_EQ(r->spends[0].flags, c.flags) << c.what;
  }
}

// The output set compares small sets one by one and indexes larger ones: every output must be
// found, and every repeat refused, on both sides of that change and across it.
TEST(NewCoinSetTest, FindsAndRefusesRepeatsAtEverySize) {
  // The hint keeps its default, because identity in the set is the puzzle hash and amount alone.
  const auto coin = [](uint8_t tag, uint64_t amount) {
    NewCoin c;
    c.puzzle_hash.fill(tag);
    c.amount = amount;
    return c;
  };
  // Each size starts from a new set, so growth from empty is repeated for every final size up to
  // 40.
  for (uint8_t n = 1; n <= 40; ++n) {
    NewCoinSet set;
    for (uint8_t i = 0; i < n; ++i) {
      // Tags repeat every five coins while amounts do not: coins 2 and 7 share tag 2 and differ
      // only in amount. A set that compared puzzle hashes alone would refuse coin 5, the first to
      // reuse a tag.
      ASSERT_TRUE(set.insert(coin(i % 5, i))) << int(n) << " " << int(i);
      // After each insertion, all coins so far are offered again, including the newest (j equal to
      // i), so a coin lost while the set grows is noticed at once.
      for (uint8_t j = 0; j <= i; ++j) {
        ASSERT_FALSE(set.insert(coin(j % 5, j))) << int(n) << " " << int(i) << " " << int(j);
        const NewCoin c = coin(j % 5, j);
        ASSERT_TRUE(set.contains(c.puzzle_hash, j));
      }
      // Pairs a tag that is present with an amount that is not: after coin 7, tag 2 with amount 8
      // must be missing. Amounts so far run from 0 to i, so i + 1 cannot be there.
      const NewCoin other = coin(i % 5, i + 1u);
      ASSERT_FALSE(set.contains(other.puzzle_hash, i + 1u));
    }
    ASSERT_EQ(set.size(), n);
    // Amount equals insertion index, so this checks that items() keeps insertion order and that
    // the refused repeats left nothing behind.
    for (uint8_t i = 0; i < n; ++i) EXPECT_EQ(set.items()[i].amount, i);
  }
}

}  // namespace
}  // namespace zarn::consensus
