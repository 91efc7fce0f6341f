#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "veriz/serde.h"
#include "zarn/consensus/gen/run_block_generator.h"

namespace zarn::consensus {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint64_t kBudget = 11000000000ULL;

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// (q . ((P PUZ 10 ()))): one spend whose puzzle is given serialized.
Bytes one_spend_generator(const Bytes& puzzle) {
  Bytes parent = {0xa0};
  parent.insert(parent.end(), 32, 0x11);
  return concat({{0xff, 0x01, 0xff, 0xff, 0xff}, parent, {0xff}, puzzle, {0xff, 0x0a, 0xff, 0x80, 0x80, 0x80, 0x80}});
}


template <typename F>
void both_forms(const Bytes& program, uint32_t flags, F&& check) {
  for (int form = 0; form < 2; ++form) {
    veriz::Allocator a = make_allocator(flags);
    auto r = form == 0 ? run_block_generator_core<EligibilityVisitor>(a, program, {}, kBudget, flags)
                       : run_block_generator2_core<EligibilityVisitor>(a, program, {}, kBudget, flags);
    check(r, form);
  }
}

// Every prefix of a valid generator is an error (never a crash); the whole one passes.
TEST(BadInput, TruncatedGenerators) {
  // The puzzle quotes (CREATE_COIN PH 10).
  Bytes ph = {0xa0};
  ph.insert(ph.end(), 32, 0x22);
  const Bytes puzzle = concat({{0xff, 0x01, 0xff, 0xff, 0x33, 0xff}, ph, {0xff, 0x0a, 0x80, 0x80}});
  const Bytes gen = one_spend_generator(puzzle);
  both_forms(gen, 0, [](auto& r, int form) { EXPECT_TRUE(r.ok()) << "form " << form; });
  for (size_t n = 0; n < gen.size(); ++n) {
    const Bytes prefix(gen.begin(), gen.begin() + static_cast<long>(n));
    both_forms(prefix, ALLOW_BACKREFS, [&](auto& r, int form) {
      ASSERT_FALSE(r.ok()) << n << " form " << form;
      EXPECT_EQ(r.error().code, ErrorCode::GeneratorRuntimeError) << n;
    });
  }
}

// What a run came to, compared across runs: ok with its cost and spend count, or the error code.
struct Outcome {
  bool ok = false;
  ErrorCode code = ErrorCode::GeneratorRuntimeError;
  uint64_t cost = 0;
  size_t spends = 0;
  bool operator==(const Outcome&) const = default;
};

template <typename R>
Outcome outcome_of(const R& r) {
  if (!r.ok()) return {false, r.error().code, 0, 0};
  return {true, ErrorCode::GeneratorRuntimeError, r->cost, r->spends.size()};
}

// Random bytes as a generator and as a puzzle and solution: each run ends in a result or one of
// the listed error codes, the same one when run again on a fresh arena, and bytes that do not
// read as a program end in GeneratorRuntimeError.
TEST(BadInput, RandomBytes) {
  std::mt19937 rng(1234);
  size_t unreadable = 0;
  for (int i = 0; i < 300; ++i) {
    Bytes b(1 + rng() % 64);
    for (uint8_t& x : b) x = static_cast<uint8_t>(rng());
    if (i % 3 == 0) b[0] = 0xff;
    for (uint32_t flags : {0u, ALLOW_BACKREFS | MEMPOOL_MODE}) {
      veriz::Allocator probe = make_allocator(flags);
      const bool readable = (flags & ALLOW_BACKREFS) ? veriz::deserialize_node_backrefs(probe, b).ok()
                                                     : veriz::deserialize_node(probe, b).ok();
      unreadable += !readable;
      const auto check = [&](const Outcome& first, const Outcome& again, const char* what) {
        EXPECT_EQ(first, again) << what << " " << i << " flags " << flags;
        if (!first.ok) {
          EXPECT_LT(size_t(first.code), kErrorCodeCount) << what << " " << i;
        }
        if (!readable) {
          EXPECT_FALSE(first.ok) << what << " " << i;
          EXPECT_EQ(first.code, ErrorCode::GeneratorRuntimeError) << what << " " << i;
        }
      };
      std::vector<Outcome> seen;
      both_forms(b, flags, [&](auto& r, int) { seen.push_back(outcome_of(r)); });
      both_forms(b, flags, [&](auto& r, int form) { check(seen[size_t(form)], outcome_of(r), "generator"); });
      const Bytes parent(32, 1);
      Outcome puzzle[2];
      for (Outcome& o : puzzle) {
        veriz::Allocator a = make_allocator(LIMIT_HEAP);
        o = outcome_of(run_and_parse_puzzle(a, b, b, parent, 1, 100000, flags));
      }
      check(puzzle[0], puzzle[1], "puzzle");
    }
  }
  // The inputs reach both the reader's failures and the runs behind it.
  EXPECT_GT(unreadable, 0u);
  EXPECT_LT(unreadable, 600u);
}

// Deep and long structures are walked without recursion.
TEST(BadInput, DeepPuzzleAndLongConditionList) {
  constexpr size_t kDepth = 50000;
  // (q . ((((...))))) nested kDepth deep: cheap to run, deep to hash.
  Bytes deep = {0xff, 0x01};
  deep.insert(deep.end(), kDepth, 0xff);
  deep.insert(deep.end(), kDepth + 1, 0x80);
  // Its one condition has a pair for an opcode: skipped, unless unknown conditions are refused.
  both_forms(one_spend_generator(deep), 0, [](auto& r, int form) {
    ASSERT_TRUE(r.ok()) << form << ": " << error_code_name(r.error().code);
    EXPECT_EQ(r->spends.size(), 1u);
  });
  both_forms(one_spend_generator(deep), NO_UNKNOWN_CONDS, [](auto& r, int form) {
    ASSERT_FALSE(r.ok()) << form;
    EXPECT_EQ(r.error().code, ErrorCode::InvalidConditionOpcode);
  });

  // (q . ((1) (1) ... )): kDepth no-op conditions.
  Bytes many = {0xff, 0x01};
  for (size_t i = 0; i < kDepth; ++i) many.insert(many.end(), {0xff, 0xff, 0x01, 0x80});
  many.push_back(0x80);
  both_forms(one_spend_generator(many), 0, [](auto& r, int form) {
    ASSERT_TRUE(r.ok()) << form << ": " << error_code_name(r.error().code);
    EXPECT_EQ(r->spends.size(), 1u);
  });
}

TEST(BadInput, HugeAtomDeclaredButMissing) {
  // An atom prefix declaring gigabytes with no bytes behind it.
  const Bytes gen = {0xff, 0x01, 0xfc, 0xff, 0xff, 0xff, 0xff, 0x00};
  both_forms(gen, 0, [](auto& r, int) { EXPECT_EQ(r.error().code, ErrorCode::GeneratorRuntimeError); });
}

// Many spends naming one large shared puzzle: hashing it once per spend would take minutes.
TEST(BadInput, SharedPuzzleIsHashedOnce) {
  // The generator builds ((P_i PUZ 10 ()) ...) for 2,000 parents with one shared puzzle
  // PUZ = (q . ((1 . BIG))): one no-op condition whose ignored arguments are BIG, a list of 20,000
  // atoms, written once through back-references.
  veriz::Allocator a;
  NodePtr big = veriz::kNil;
  for (int i = 0; i < 20000; ++i) big = *a.new_pair(veriz::kOne, big);
  const NodePtr conditions = *a.new_pair(*a.new_pair(veriz::kOne, big), veriz::kNil);
  const NodePtr puzzle = *a.new_pair(veriz::kOne, conditions);
  NodePtr spends = veriz::kNil;
  for (int i = 0; i < 2000; ++i) {
    Bytes parent(32, 0);
    parent[0] = static_cast<uint8_t>(i);
    parent[1] = static_cast<uint8_t>(i >> 8);
    NodePtr entry = *a.new_pair(veriz::kNil, veriz::kNil);
    entry = *a.new_pair(*a.new_small_number(10), entry);
    entry = *a.new_pair(puzzle, entry);
    entry = *a.new_pair(*a.new_atom(parent), entry);
    spends = *a.new_pair(entry, spends);
  }
  const NodePtr program = *a.new_pair(veriz::kOne, *a.new_pair(spends, veriz::kNil));
  const Bytes gen = *veriz::serialize_node_backrefs(a, program);
  veriz::Allocator b = make_allocator(0);
  auto r = run_block_generator2_core<NoOpVisitor>(b, gen, {}, kBudget, ALLOW_BACKREFS);
  ASSERT_TRUE(r.ok()) << error_code_name(r.error().code);
  EXPECT_EQ(r->spends.size(), 2000u);
}

}  // namespace
}  // namespace zarn::consensus
