#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kesp_utils/tree_hash.h"
#include "tree_builder.h"
#include "veriz/serde.h"
#include "zarn/consensus/coin_id.h"
#include "zarn/consensus/gen/generator_programs.h"
#include "zarn/consensus/gen/run_block_generator.h"
#include "zarn/platform/hex.h"
#include "zarn/platform/panic.h"
#include "zarn/platform/sha256.h"

namespace zarn::consensus {
namespace {

using Bytes = std::vector<uint8_t>;

// The plain serialization of a value written in the tree_builder text form.
Bytes ser(const std::string& text) {
  veriz::Allocator a;
  auto r = veriz::serialize_node(a, test_tree::build(a, text));
  EXPECT_TRUE(r.ok());
  return *r;
}

Bytes ser_backrefs(const std::string& text) {
  veriz::Allocator a;
  auto r = veriz::serialize_node_backrefs(a, test_tree::build(a, text));
  EXPECT_TRUE(r.ok());
  return *r;
}

uint64_t byte_cost(const Bytes& b) { return kGeneratorByteCost * b.size(); }

enum class Form { First, Second };
const char* name(Form f) { return f == Form::First ? "first form" : "second form"; }

struct Run {
  veriz::Allocator a;
  ValidationResult<NodeSpendBundleConditions> r = validation_err(veriz::kNil, ErrorCode::GeneratorRuntimeError);
};

std::unique_ptr<Run> run(Form form, const Bytes& program, uint64_t max_cost, uint32_t flags = 0,
                         const std::vector<Bytes>& refs = {}) {
  auto out = std::make_unique<Run>();
  out->a = make_allocator(flags);
  std::vector<std::span<const uint8_t>> ref_spans(refs.begin(), refs.end());
  out->r = form == Form::First
               ? run_block_generator_core<NoOpVisitor>(out->a, program, ref_spans, max_cost, flags)
               : run_block_generator2_core<NoOpVisitor>(out->a, program, ref_spans, max_cost, flags);
  return out;
}

constexpr uint64_t kLots = 11000000000ULL;
const char* kP = "#11:32";
const char* kPH = "#22:32";

// A generator listing one spend of (P, puzzle, 10) whose puzzle quotes `conditions`:
// (q . ((P (q . conditions) 10 ()))). Its own run costs 20 (one quote); each such puzzle 20.
std::string one_spend(const std::string& conditions, const char* amount = "10") {
  return std::string("(1 ((") + kP + " (1 . " + conditions + ") " + amount + " ())))";
}

TEST(GeneratorPrograms, FixedProgramHashes) {
  EXPECT_EQ(kGeneratorRom.size(), 737u);
  EXPECT_EQ(zarn::hex_encode(zarn::sha256(kGeneratorRom)),
            "3a87908c0cfe0f2533797974c62acb2b4e52bfcefd2f67027d738818cba57b51");
  EXPECT_EQ(kDeserializer.size(), 471u);
  EXPECT_EQ(zarn::hex_encode(zarn::sha256(kDeserializer)),
            "1e98e1173e512a0f75def0ebdd51283457bd63b91e05181cfe59b155869fc84e");
  EXPECT_EQ(kDecompressor.size(), 858u);
  // Each is exactly one serialized value.
  for (auto p : {kGeneratorRom, kDeserializer, kDecompressor}) {
    auto len = veriz::measure_serialized_length(p);
    ASSERT_TRUE(len.ok());
    EXPECT_EQ(*len, p.size());
  }
}

TEST(MakeAllocator, LimitsFollowTheFlags) {
  struct Case {
    uint32_t flags;
    uint64_t heap, pairs, atoms;
  } cases[] = {
      {LIMIT_HEAP, 500000000, 62500000, 62500000},
      {LIMIT_HEAP | LIMIT_OBJECTS, 500000000, 62500000, 62500000},
      {LIMIT_OBJECTS, 0xFFFFFFFF, 62500000, 62500000},
      {0, 0xFFFFFFFF, 0x7FFFFFFF, 0x7FFFFFFE},
  };
  for (const Case& c : cases) {
    veriz::Allocator a = make_allocator(c.flags);
    EXPECT_EQ(a.heap_limit(), c.heap) << c.flags;
    EXPECT_EQ(a.pair_limit(), c.pairs) << c.flags;
    EXPECT_EQ(a.atom_limit(), c.atoms) << c.flags;
  }
}

TEST(RunBlockGenerator, SecondFormExactCost) {
  const Bytes gen = ser(one_spend(std::string("((51 ") + kPH + " 10) (52 0))"));
  auto x = run(Form::Second, gen, kLots);
  ASSERT_TRUE(x->r.ok()) << error_code_name(x->r.error().code);
  EXPECT_EQ(x->r->cost, byte_cost(gen) + 20 + 20 + 1800000);
  // The whole budget spent to the unit passes; one unit less does not.
  EXPECT_TRUE(run(Form::Second, gen, byte_cost(gen) + 40 + 1800000)->r.ok());
  EXPECT_EQ(run(Form::Second, gen, byte_cost(gen) + 40 + 1799999)->r.error().code, ErrorCode::CostExceeded);
  EXPECT_EQ(run(Form::Second, gen, byte_cost(gen) + 39)->r.error().code, ErrorCode::CostExceeded);
}

// The first form's cost includes the ROM's own work (walking the spends, hashing each puzzle).
// These figures were worked out independently of this code base, from the operator costs.
TEST(RunBlockGenerator, FirstFormExactCost) {
  struct Case {
    const char* what;
    std::string generator;
    std::vector<Bytes> refs;
    uint64_t rom_cost;
    uint64_t condition_cost;
  } cases[] = {
      {"empty spend list", "(1 ())", {}, 1829, 0},
      {"one spend", one_spend(std::string("((51 ") + kPH + " 10) (52 0))"), {}, 29694, 1800000},
      {"two references", "(4 (4 (4 (5 5) (1 (1) 10 ())) (4 (4 (5 (6 5)) (1 (1) 11 ())) (1))) (1))",
       {Bytes(32, 0xa1), Bytes(32, 0xa2)}, 14895, 0},
  };
  for (const Case& c : cases) {
    const Bytes gen = ser(c.generator);
    auto x = run(Form::First, gen, kLots, 0, c.refs);
    ASSERT_TRUE(x->r.ok()) << c.what << ": " << error_code_name(x->r.error().code);
    EXPECT_EQ(x->r->cost, byte_cost(gen) + c.rom_cost + c.condition_cost) << c.what;
    // The budget is exact: one unit less fails.
    EXPECT_TRUE(run(Form::First, gen, x->r->cost, 0, c.refs)->r.ok()) << c.what;
    EXPECT_EQ(run(Form::First, gen, x->r->cost - 1, 0, c.refs)->r.error().code, ErrorCode::CostExceeded) << c.what;
  }
}

// Both forms must produce the same spends; only their costs differ.
TEST(RunBlockGenerator, BothFormsAgree) {
  const std::string puzzle_cond = std::string("(1 . ((51 ") + kPH + " 3) (50 #bb:48 0x01) (82 5)))";
  const std::string gen_text = std::string("(1 ((") + kP + " " + puzzle_cond + " 10 () 77 88) (#33:32 " +
                               puzzle_cond + " 9 ())) 99)";
  const Bytes gen = ser(gen_text);
  auto one = run(Form::First, gen, kLots);
  auto two = run(Form::Second, gen, kLots);
  ASSERT_TRUE(one->r.ok()) << error_code_name(one->r.error().code);
  ASSERT_TRUE(two->r.ok()) << error_code_name(two->r.error().code);
  const auto& b1 = *one->r;
  const auto& b2 = *two->r;
  ASSERT_EQ(b1.spends.size(), 2u);
  ASSERT_EQ(b2.spends.size(), 2u);

  veriz::Allocator scratch;
  const Hash32 ph = kesp_utils::tree_hash_node(scratch, test_tree::build(scratch, puzzle_cond));
  for (size_t i = 0; i < 2; ++i) {
    const NodeSpend& s1 = b1.spends[i];
    const NodeSpend& s2 = b2.spends[i];
    EXPECT_EQ(zarn::hex_encode(one->a.atom(s1.puzzle_hash)), zarn::hex_encode(ph));
    EXPECT_EQ(zarn::hex_encode(two->a.atom(s2.puzzle_hash)), zarn::hex_encode(ph));
    EXPECT_EQ(s1.coin_id, s2.coin_id);
    EXPECT_EQ(s1.coin_amount, s2.coin_amount);
    EXPECT_EQ(s1.height_relative, 5u);
    EXPECT_EQ(s2.height_relative, 5u);
    EXPECT_EQ(s1.flags, s2.flags);
    ASSERT_EQ(s1.create_coin.size(), 1u);
    ASSERT_EQ(s2.create_coin.size(), 1u);
    EXPECT_EQ(s1.create_coin.items()[0].puzzle_hash, s2.create_coin.items()[0].puzzle_hash);
    EXPECT_EQ(s1.agg_sig_me.size(), 1u);
  }
  EXPECT_EQ(b1.spends[0].coin_amount, 10u);
  EXPECT_EQ(b1.spends[1].coin_amount, 9u);
  EXPECT_EQ(b1.spends[0].coin_id, coin_id(std::span<const uint8_t, 32>(one->a.atom(b1.spends[0].parent_id).data(), 32),
                                          ph, 10));
  EXPECT_EQ(b1.removal_amount, b2.removal_amount);
  EXPECT_EQ(b1.addition_amount, uint128_t(6));
  // The second form's cost is exact: the generator's quote, two puzzle quotes, the conditions.
  const uint64_t conditions = 2 * (1800000 + 1200000);
  EXPECT_EQ(b2.cost, byte_cost(gen) + 20 + 2 * 20 + conditions);
  // The first form adds the ROM's own work.
  EXPECT_EQ(b1.cost, byte_cost(gen) + 82355 + conditions);
}

TEST(RunBlockGenerator, FailuresInBothForms) {
  struct Case {
    const char* what;
    Bytes program;
    uint32_t flags;
    ErrorCode code;
    std::optional<ErrorCode> second_form_code = std::nullopt;  // when the forms differ
  };
  const Bytes one_byte_short = ser(one_spend("()"));
  const Case cases[] = {
      {"garbage", {0xff}, 0, ErrorCode::GeneratorRuntimeError},
      {"empty", {}, 0, ErrorCode::GeneratorRuntimeError},
      {"truncated", Bytes(one_byte_short.begin(), one_byte_short.end() - 1), 0, ErrorCode::GeneratorRuntimeError},
      // The generator (q . 1) reads back-reference bytes FE 02 as its quoted value.
      {"back-reference without the flag", {0xff, 0x01, 0xfe, 0x02}, 0, ErrorCode::GeneratorRuntimeError},
      {"spend list ends in 01", ser(std::string("(1 ((") + kP + " (1) 10 ()) . 1))"), 0,
       ErrorCode::GeneratorRuntimeError},
      {"generator fails", ser("(2 . 2)"), 0, ErrorCode::GeneratorRuntimeError},
      // The puzzle 2 takes the first of its nil solution and fails; the bad parent is never seen.
      {"failing puzzle beats bad parent", ser("(1 ((#11:31 2 10 ())))"), 0, ErrorCode::GeneratorRuntimeError},
      {"bad parent", ser("(1 ((#11:31 (1) 10 ())))"), 0, ErrorCode::InvalidParentId},
      // The ROM fails taking the first of the atom; the second form checks it itself.
      {"output is an atom", ser("(1 . 5)"), 0, ErrorCode::GeneratorRuntimeError, ErrorCode::InvalidCondition},
      {"double spend", ser(std::string("(1 ((") + kP + " (1) 10 ()) (" + kP + " (1) 10 ())))"), 0,
       ErrorCode::DoubleSpend},
      {"minting", ser(one_spend(std::string("((51 ") + kPH + " 11))")), 0, ErrorCode::MintingCoin},
      {"unknown condition in mempool mode", ser(one_spend("((2))")), MEMPOOL_MODE, ErrorCode::InvalidConditionOpcode},
  };
  for (const Case& c : cases) {
    for (Form f : {Form::First, Form::Second}) {
      auto x = run(f, c.program, kLots, c.flags);
      ASSERT_FALSE(x->r.ok()) << c.what << ", " << name(f);
      const ErrorCode want = f == Form::Second && c.second_form_code ? *c.second_form_code : c.code;
      EXPECT_EQ(x->r.error().code, want) << c.what << ", " << name(f) << ": got " << error_code_name(x->r.error().code);
    }
  }
}

TEST(RunBlockGenerator, ByteCostComesFirst) {
  const Bytes garbage(100, 0xff);
  for (Form f : {Form::First, Form::Second}) {
    EXPECT_EQ(run(f, garbage, byte_cost(garbage) - 1)->r.error(), ValidationErr(veriz::kNil, ErrorCode::CostExceeded))
        << name(f);
    EXPECT_EQ(run(f, garbage, byte_cost(garbage))->r.error().code, ErrorCode::GeneratorRuntimeError) << name(f);
  }
}

TEST(RunBlockGenerator, TrailingBytesAreChargedAndIgnored) {
  Bytes gen = ser(one_spend("()"));
  auto plain = run(Form::Second, gen, kLots);
  gen.push_back(0x42);
  auto trailing = run(Form::Second, gen, kLots);
  ASSERT_TRUE(plain->r.ok() && trailing->r.ok());
  EXPECT_EQ(trailing->r->cost, plain->r->cost + kGeneratorByteCost);
  auto first = run(Form::First, gen, kLots);
  ASSERT_TRUE(first->r.ok());
  EXPECT_EQ(first->r->spends.size(), 1u);
}

TEST(RunBlockGenerator, EmptySpendList) {
  const Bytes gen = ser("(1 ())");  // (q . (())): the output (())
  for (Form f : {Form::First, Form::Second}) {
    auto x = run(f, gen, kLots);
    ASSERT_TRUE(x->r.ok()) << name(f) << ": " << error_code_name(x->r.error().code);
    EXPECT_TRUE(x->r->spends.empty());
  }
  EXPECT_EQ(run(Form::Second, gen, kLots)->r->cost, byte_cost(gen) + 20);
}

// A run never starts with nothing left of the budget: the machine would read that as no limit.
TEST(RunBlockGenerator, NoRunStartsWithAnEmptyBudget) {
  // Second form: the generator's quote uses up the budget exactly; the failing puzzle after it
  // must not run (it would report GeneratorRuntimeError).
  const Bytes gen = ser(std::string("(1 ((") + kP + " 2 10 ())))");
  EXPECT_EQ(run(Form::Second, gen, byte_cost(gen) + 20)->r.error(), ValidationErr(veriz::kNil, ErrorCode::CostExceeded));
  EXPECT_EQ(run(Form::Second, gen, byte_cost(gen) + 21)->r.error().code, ErrorCode::GeneratorRuntimeError);
  // First form: the byte cost uses up the budget; the ROM must not run.
  const Bytes failing = ser("(2 . 2)");
  EXPECT_EQ(run(Form::First, failing, byte_cost(failing))->r.error(), ValidationErr(veriz::kNil, ErrorCode::CostExceeded));
  EXPECT_EQ(run(Form::First, failing, kLots)->r.error().code, ErrorCode::GeneratorRuntimeError);
}

TEST(RunBlockGenerator, BackReferencesWithTheFlag) {
  // Three spends sharing one large puzzle, so the back-reference form is shorter.
  std::string puzzle = "(1 . ((51 #22:32 1) (60 #44:200)))";
  std::string text = "(1 (";
  for (const char* parent : {"#11:32", "#12:32", "#13:32"}) text += std::string("(") + parent + " " + puzzle + " 10 ())";
  text += "))";
  const Bytes plain = ser(text);
  const Bytes packed = ser_backrefs(text);
  ASSERT_LT(packed.size(), plain.size());
  for (Form f : {Form::First, Form::Second}) {
    auto want = run(f, plain, kLots);
    auto got = run(f, packed, kLots, ALLOW_BACKREFS);
    ASSERT_TRUE(want->r.ok() && got->r.ok()) << name(f);
    ASSERT_EQ(got->r->spends.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(got->r->spends[i].coin_id, want->r->spends[i].coin_id);
    EXPECT_EQ(got->r->cost + byte_cost(plain), want->r->cost + byte_cost(packed)) << name(f);
    EXPECT_EQ(run(f, packed, kLots)->r.error().code, ErrorCode::GeneratorRuntimeError) << name(f);
  }
}

TEST(RunBlockGenerator, BlockReferencesArriveInOrder) {
  // (c (c (c (f refs) (q PUZ 10 ())) (c (c (f (r refs)) (q PUZ 11 ())) ())) ()), refs at path 5.
  const Bytes gen = ser("(4 (4 (4 (5 5) (1 (1) 10 ())) (4 (4 (5 (6 5)) (1 (1) 11 ())) (1))) (1))");
  const Bytes r1(32, 0xa1), r2(32, 0xa2);
  for (Form f : {Form::First, Form::Second}) {
    auto x = run(f, gen, kLots, 0, {r1, r2});
    ASSERT_TRUE(x->r.ok()) << name(f) << ": " << error_code_name(x->r.error().code);
    ASSERT_EQ(x->r->spends.size(), 2u);
    EXPECT_EQ(zarn::hex_encode(x->a.atom(x->r->spends[0].parent_id)), zarn::hex_encode(r1)) << name(f);
    EXPECT_EQ(zarn::hex_encode(x->a.atom(x->r->spends[1].parent_id)), zarn::hex_encode(r2)) << name(f);
  }
}

TEST(RunBlockGenerator, GeneratorCanDeserializeAReference) {
  // (c (a 2 (c (f 5) ())) ()): runs the deserializer (at path 2) on the first reference, which
  // holds a serialized spend list, and returns that list as the output's first element.
  const Bytes ref = ser(std::string("((") + kP + " (1 . ((51 " + kPH + " 4))) 10 ()))");
  const Bytes gen = ser("(4 (2 2 (4 (5 5) (1))) (1))");
  for (Form f : {Form::First, Form::Second}) {
    auto x = run(f, gen, kLots, 0, {ref});
    ASSERT_TRUE(x->r.ok()) << name(f) << ": " << error_code_name(x->r.error().code);
    ASSERT_EQ(x->r->spends.size(), 1u);
    EXPECT_EQ(x->r->spends[0].create_coin.items()[0].amount, 4u);
  }
}

TEST(RunAndParsePuzzle, CostsFlagsAndNoBundleChecks) {
  const Bytes puzzle = ser(std::string("(1 . ((51 ") + kPH + " 50) (49 #bb:48 0x01)))");
  const Bytes solution = ser("()");
  const Bytes parent(32, 0x11);
  veriz::Allocator a = make_allocator(LIMIT_HEAP);
  auto r = run_and_parse_puzzle(a, puzzle, solution, parent, 7, kLots, 0);
  ASSERT_TRUE(r.ok()) << error_code_name(r.error().code);
  EXPECT_EQ(r->cost, 20u + 1800000 + 1200000);
  // No minting check: outputs may exceed the amount.
  EXPECT_EQ(r->removal_amount, uint128_t(7));
  EXPECT_EQ(r->addition_amount, uint128_t(50));
  ASSERT_EQ(r->spends.size(), 1u);
  const NodeSpend& s = r->spends[0];
  veriz::Allocator scratch;
  const Hash32 ph = kesp_utils::tree_hash_node(scratch, *veriz::deserialize_node(scratch, puzzle));
  EXPECT_EQ(zarn::hex_encode(a.atom(s.puzzle_hash)), zarn::hex_encode(ph));
  EXPECT_EQ(s.coin_id, coin_id(std::span<const uint8_t, 32>(parent.data(), 32), ph, 7));
  // The eligibility visitor always runs: AGG_SIG_UNSAFE clears dedup; no output to itself, so no FF.
  EXPECT_EQ(s.flags, 0u);

  // A max cost of 0 is no limit, for the run and for the conditions.
  veriz::Allocator b = make_allocator(LIMIT_HEAP);
  auto unlimited = run_and_parse_puzzle(b, puzzle, solution, parent, 7, 0, 0);
  ASSERT_TRUE(unlimited.ok());
  EXPECT_EQ(unlimited->cost, 20u + 1800000 + 1200000);

  veriz::Allocator c = make_allocator(LIMIT_HEAP);
  EXPECT_EQ(run_and_parse_puzzle(c, puzzle, solution, parent, 7, 20 + 1800000 + 1199999, 0).error().code,
            ErrorCode::CostExceeded);
  veriz::Allocator d = make_allocator(LIMIT_HEAP);
  EXPECT_EQ(run_and_parse_puzzle(d, puzzle, solution, parent, 7, 19, 0).error().code, ErrorCode::CostExceeded);
}

TEST(RunAndParsePuzzle, Eligibility) {
  // The puzzle returns its solution: (ASSERT_MY_AMOUNT 3) (CREATE_COIN own-puzzle-hash 3).
  const Bytes puzzle = ser("1");
  veriz::Allocator scratch;
  const Hash32 ph = kesp_utils::tree_hash_node(scratch, veriz::kOne);
  const std::string conds = "((73 3) (51 0x" + zarn::hex_encode(ph) + " 3))";
  veriz::Allocator a;
  auto r = run_and_parse_puzzle(a, puzzle, ser(conds), Bytes(32, 0x11), 3, kLots, 0);
  ASSERT_TRUE(r.ok()) << error_code_name(r.error().code);
  EXPECT_EQ(r->spends[0].flags, ELIGIBLE_FOR_DEDUP | ELIGIBLE_FOR_FF);
  EXPECT_EQ(r->cost, 44u + 1800000);
}

TEST(RunAndParsePuzzle, ParentIdLength) {
  const Bytes parent31(31, 0x11);
  veriz::Allocator a;
  EXPECT_THROW(
      {
        try {
          (void)run_and_parse_puzzle(a, ser("(1)"), ser("()"), parent31, 1, kLots, 0);
        } catch (const zarn::Panic& p) {
          EXPECT_STREQ(p.what(), "invalid atom, expected 32 bytes (got 31)");
          throw;
        }
      },
      zarn::Panic);
  // A failing run is reported before the parent id is looked at.
  veriz::Allocator b;
  EXPECT_EQ(run_and_parse_puzzle(b, ser("2"), ser("()"), parent31, 1, kLots, 0).error().code,
            ErrorCode::GeneratorRuntimeError);
  veriz::Allocator c;
  EXPECT_EQ(run_and_parse_puzzle(c, Bytes{0xff, 0x01, 0xfe, 0x02}, ser("()"), Bytes(32, 1), 1, kLots, 0).error().code,
            ErrorCode::GeneratorRuntimeError);
}

}  // namespace
}  // namespace zarn::consensus
