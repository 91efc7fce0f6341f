// The interpreter end to end: (program, env, max_cost, flags) -> (cost, value) or (error, node).
#include <gtest/gtest.h>

#include <limits>

#include "core_test_util.h"
#include "veriz/allocator.h"
#include "veriz/run_program.h"
#include "veriz/zarn_dialect.h"

namespace veriz {
namespace {

using core_testing::err;
using core_testing::Expect;
using core_testing::ok;
using core_testing::parse;
using core_testing::to_hex;

constexpr uint32_t kBls = KespFlags::ENABLE_BLS_OPS;
constexpr uint32_t kStrict = KespFlags::NO_UNKNOWN_OPS;
// The max-cost atom of a run with max_cost 0: 2^64 - 1.
const char* const kUnlimited = "8900ffffffffffffffff";

// One run of the interpreter. program and env are serialized hex, and max_cost 0 means no limit.
struct RunCase {
  const char* name;
  const char* program;
  const char* env;
  uint64_t max_cost;
  uint32_t flags;
  Expect want;
};

// The caller owns the arena, because the node in the result can only be read while that arena
// exists.
EvalResult run(Allocator& a, const RunCase& c) {
  NodePtr program = core_testing::parse(a, c.program);
  NodePtr env = core_testing::parse(a, c.env);
  return run_program(a, ZarnDialect(c.flags), program, env, c.max_cost);
}

// A fresh arena per case keeps one case's allocations out of the next. A failed ASSERT in
// check_result returns from that helper only, so the remaining cases still run.
void check_cases(const std::vector<RunCase>& cases) {
  for (const RunCase& c : cases) {
    Allocator a;
    EvalResult r = run(a, c);
    core_testing::check_result(a, r, c.want, c.name);
  }
}

TEST(CoreInterpreter, PathsQuotesAndApplications) {
  // Costs add up from a few parts: 1 for an operator call, 20 for a quote, 90 for an apply or a
  // ((X)...) form, and 44 for a path plus 4 per step or leading zero byte. So (c (q . 1) (q . 2))
  // is 1 + 20 + 20 + 50 = 91, ((c) 1 2) is 90 + 50 = 140, and applying path 5 is 1 + 40 + 90 + 52
  // = 183.
  check_cases({
      {"1 is the environment", "01", "ff0aff0bff0c80", 0, 0, ok(44, "ff0aff0bff0c80")},
      {"nil is nil", "80", "ff0aff0bff0c80", 0, 0, ok(44, "80")},
      {"00 is nil, charged its zero byte", "00", "ff0aff0bff0c80", 0, 0, ok(48, "80")},
      {"5 is the second element", "05", "ff0aff0bff0c80", 0, 0, ok(52, "0b")},
      {"path into an atom", "02", "07", 0, 0, err("path into atom", "07")},
      {"operand path into an atom", "ff05ff0280", "07", 0, 0, err("path into atom", "07")},
      {"quote of a non-list", "ff0107", "80", 0, 0, ok(20, "07")},
      {"(c (q . 1) (q . 2))", "ff04ffff0101ffff010280", "80", 0, 0, ok(91, "ff0102")},
      {"((c) 1 2)", "ffff0480ff01ff0280", "80", 0, 0, ok(140, "ff0102")},
      {"((c) 1 2 . 5): raw operands are not checked", "ffff0480ff01ff0205", "80", 0, 0, ok(140, "ff0102")},
      {"((c 5) 1)", "ffff04ff0580ff0180", "80", 0, 0,
       err("in the ((X)...) syntax, the inner list takes exactly 1 argument", "ff04ff0580")},
      {"(((c)) 1)", "ffffff048080ff0180", "80", 0, 0,
       err("in ((X)...) syntax X must be lone atom", "ffffff048080ff0180")},
      {"(c (q . 1) . 5)", "ff04ffff010105", "80", 0, 0, err("bad operand list", "ffff010105")},
      {"(a (q . (q . 9)) (q . ()))", "ff02ffff01ff0109ffff018080", "80", 0, 0, ok(151, "09")},
      {"(a (q . 2) (q . (7 8)))", "ff02ffff0102ffff01ff07ff088080", "80", 0, 0, ok(179, "07")},
      {"(a (q . 5) (q . (10 11 12)))", "ff02ffff0105ffff01ff0aff0bff0c8080", "80", 0, 0, ok(183, "0b")},
      {"(a (q 1 2))", "ff02ffff01ff01ff028080", "80", 0, 0, err("apply takes exactly 2 arguments", "ffff01ff028080")},
      {"(if 1 2 3) evaluates every operand", "ff03ffff0101ffff0102ffff010380", "80", 0, 0, ok(94, "02")},
      {"operator errors pass through", "ff05ffff010580", "80", 0, 0, err("first of non-cons", "05")},
      {"(x (q . 5))", "ff08ffff010580", "80", 0, 0, err("kesp raise", "05")},
      {"(x)", "ff0880", "80", 0, 0, err("kesp raise", "80")},
  });
}

TEST(CoreInterpreter, CostLimit) {
  // The limit is inclusive, and the error node is the limit itself as an atom: 90 shows as 5a, 51
  // as 33. In the 91-cost program the call and its two quotes take 41, so a limit of 40 stops at
  // an operand and 41 stops at the cons.
  check_cases({
      {"cost equal to the limit passes", "ff04ffff0101ffff010280", "80", 91, 0, ok(91, "ff0102")},
      {"the last operator carries it over", "ff04ffff0101ffff010280", "80", 90, 0, err("cost exceeded", "5a")},
      {"max_cost 0 is no limit", "ff04ffff0101ffff010280", "80", 0, 0, ok(91, "ff0102")},
      {"a single path over the limit", "05", "ff0aff0bff0c80", 51, 0, err("cost exceeded", "33")},
      {"an operand past the limit", "ff04ffff0101ffff010280", "80", 40, 0, err("cost exceeded", "28")},
      {"operands fit, the operator does not", "ff04ffff0101ffff010280", "80", 41, 0, err("cost exceeded", "29")},
      // An operator's own budget failure (node nil) is pointed at the max-cost atom: the class-1
      // unknown operator 7F sees a budget of 100 - 21 = 79 after its first argument.
      {"operator cost error repointed", "ff7fffff010180", "80", 100, 0, err("cost exceeded", "64")},
      {"max-cost atom above 2^63", "ff7fffff010180", "80", 0x8000000000000000, 0, ok(21 + 422, "80")},
  });
}

TEST(CoreInterpreter, Softfork) {
  // The variants differ only in the declared cost and the extension. The guarded program (q . 7)
  // really costs 160: 140 for the guard and 20 for the quote. 00a0 carries a leading zero because
  // a0 alone would be negative.
  const char* sf160 = "ff24ffff018200a0ffff0180ffff01ff0107ffff018080";
  const char* sf161 = "ff24ffff018200a1ffff0180ffff01ff0107ffff018080";
  const char* sf159 = "ff24ffff0182009fffff0180ffff01ff0107ffff018080";
  const char* sf1000 = "ff24ffff018203e8ffff0180ffff01ff0107ffff018080";
  const char* sf_ext1 = "ff24ffff018200a0ffff0101ffff01ff0107ffff018080";
  const char* sf_zero = "ff24ffff0180ffff0180ffff01ff0107ffff018080";
  // A successful guard costs 1 + 80 for the call and its four quotes plus the declared cost, so
  // 160 gives 241. With a budget of 1000 only 919 is left after those 81, so declaring 1000 fails,
  // while 1081 fits exactly. The raw form pays 90 instead of 81, hence 250. For nested guards the
  // outer declares 381, which is 140 plus the inner 241, and the total is 462. When a guard
  // overruns its declared cost, the error node is still the whole run's limit.
  check_cases({
      {"declared 160 with BLS ops", sf160, "80", 0, kBls, ok(241, "80")},
      {"declared 161", sf161, "80", 0, kBls, err("softfork specified cost mismatch", "80")},
      {"declared 159", sf159, "80", 0, kBls, err("cost exceeded", kUnlimited)},
      {"unknown extension charged its declared cost", sf160, "80", 0, 0, ok(241, "80")},
      {"unknown extension, any declared cost", sf1000, "80", 0, 0, ok(1081, "80")},
      {"unknown extension refused", sf160, "80", 0, kStrict, err("unknown softfork extension", "ff8200a0ff80ffff0107ff8080")},
      {"extension 1 refused", sf_ext1, "80", 0, kBls | kStrict, err("unknown softfork extension", "ff8200a0ff01ffff0107ff8080")},
      {"extension 1 charged", sf_ext1, "80", 0, kBls, ok(241, "80")},
      {"declared cost 0", sf_zero, "80", 0, kBls, err("cost must be > 0", "ff80ff80ffff0107ff8080")},
      {"declared above the budget", sf1000, "80", 1000, kBls, err("cost exceeded", "8203e8")},
      {"declared exactly the budget", sf1000, "80", 1081, 0, ok(1081, "80")},
      {"atom operands", "ffff248005", "80", 0, 0, err("first of non-cons", "05")},
      {"cost arg a pair", "ffff2480ffff01ff028080", "80", 0, 0, err("softfork requires int arg", "ff01ff0280")},
      {"cost arg negative", "ffff2480ff818080", "80", 0, 0, err("softfork requires positive int arg", "8180")},
      {"cost arg above u64", "ffff2480ff8901000000000000000080", "80", 0, 0,
       err("softfork requires u64 arg", "89010000000000000000")},
      {"cost 2^64-1 with a leading zero", "ffff2480ff8900ffffffffffffffff80", "80", 0, 0,
       err("cost exceeded", kUnlimited)},
      {"extension above u32, strict", "ffff2480ff0aff850100000000ffff0101ff8080", "80", 0, kStrict,
       err("softfork requires u32 arg", "850100000000")},
      {"extension above u32, charged", "ffff2480ff0aff850100000000ffff0101ff8080", "80", 0, 0, ok(100, "80")},
      {"extension 1 with leading zeros", "ffff2480ff0aff850000000001ffff0101ff8080", "80", 0, kStrict | kBls,
       err("unknown softfork extension", "ff0aff850000000001ffff0101ff8080")},
      {"argument count, strict", "ffff2480ff0aff8080", "80", 0, kStrict,
       err("softfork takes exactly 4 arguments", "ff0aff8080")},
      {"argument count, charged", "ffff2480ff0aff8080", "80", 0, 0, ok(100, "80")},
      {"raw softfork form", "ffff2480ff8200a0ff80ffff0101ff8080", "80", 0, kBls, ok(250, "80")},
      {"guarded program over its declared cost", "ffff2480ff0aff80ffff0101ff8080", "80", 0, kBls,
       err("cost exceeded", kUnlimited)},
      {"error inside the guard", "ff24ffff01820190ffff0180ffff01ff08ffff010580ffff018080", "80", 0, kBls,
       err("kesp raise", "05")},
      {"nested guards", "ff24ffff0182017dffff0180ffff01ff24ffff018200a0ffff0180ffff01ff0107ffff018080ffff018080", "80",
       0, kBls, ok(462, "80")},
      {"inner guard larger than the outer",
       "ff24ffff01820190ffff0180ffff01ff24ffff018201f4ffff0180ffff01ff0107ffff018080ffff018080", "80", 0, kBls,
       err("cost exceeded", kUnlimited)},
  });
}

TEST(CoreInterpreter, SoftforkRollsTheArenaBack) {
  // (softfork (q . 231) (q . ()) (q . (c (q . 1) (q . 2))) (q . ())): the guarded cons and its
  // argument list are discarded; only the four evaluated operands of the softfork remain.
  Allocator a;
  // The declared 231 (e7) is 140 for the guard plus 91 for the cons program; a different number
  // would fail before the rollback could be observed.
  NodePtr program = parse(a, "ff24ffff018200e7ffff0180ffff01ff04ffff0101ffff010280ffff018080");
  // Taken after parsing, so the differences below count only what the run adds.
  const size_t pairs = a.pair_count();
  const size_t atoms = a.atom_count();
  const size_t heap = a.heap_size();
  EvalResult r = run_program(a, ZarnDialect(kBls), program, kNil, 0);
  ASSERT_TRUE(r.ok()) << r.error().display();
  // 1 for the call, 80 for four quotes and 231 declared.
  EXPECT_EQ(r->cost, 312u);
  EXPECT_EQ(r->node, kNil);
  EXPECT_EQ(a.pair_count(), pairs + 4);
  EXPECT_EQ(a.atom_count(), atoms + 1);  // the max-cost atom
  // 2^64 - 1 needs nine bytes as an atom: eight of ff and a leading zero that keeps it positive.
  EXPECT_EQ(a.heap_size(), heap + 9);
}

TEST(CoreInterpreter, ArenaErrorsPassThrough) {
  // (c (q . 1) (q . 2)) holds 5 pairs; a sixth fits (the argument list's last cell), a seventh not.
  Allocator a(kMaxHeapLimit, 6, kMaxAtomLimit);
  // Parsing must fit in the limit as well: three list cells and two quote pairs leave room for
  // exactly one more.
  NodePtr program = parse(a, "ff04ffff0101ffff010280");
  EvalResult r = run_program(a, ZarnDialect(0), program, kNil, 0);
  ASSERT_FALSE(r.ok());
  // An arena error keeps its nil node; it is not pointed at the max-cost atom as an operator's
  // cost error is.
  EXPECT_EQ(r.error(), EvalErr(kNil, "too many pairs"));
  // The refused pair is not counted.
  EXPECT_EQ(a.pair_count(), 6u);
}

TEST(CoreInterpreter, MaxCostAtomIsAllocatedFirst) {
  Allocator a(kMaxHeapLimit, kMaxPairLimit, 2);
  // The program is the path 1, which costs 44 against a limit of 5. Getting the atom error instead
  // of "cost exceeded" shows that the limit's atom is created before any evaluation.
  EvalResult r = run_program(a, ZarnDialect(0), kOne, kNil, 5);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), EvalErr(kNil, "too many atoms"));
}

// A deep nest of (f (f (f ... (q . X)))) runs on explicit stacks, not the native one.
TEST(CoreInterpreter, DeepNestingDoesNotRecurse) {
  Allocator a;
  constexpr int kDepth = 1'000'000;
  NodePtr x = *a.new_pair(kOne, kNil);  // (q) quotes nil
  // Each pass wraps the previous program as the operand of a rest call, so the program grows
  // outwards from its innermost quote.
  for (int i = 0; i < kDepth; ++i) x = *a.new_pair(*a.new_small_number(6), *a.new_pair(x, kNil));  // (r x)
  EvalResult r = run_program(a, ZarnDialect(0), x, kNil, 0);
  ASSERT_FALSE(r.ok());
  // Operands are evaluated before their operator, so the first rest to run is the innermost one,
  // on nil. This error can therefore appear only after descending through the million levels.
  EXPECT_EQ(r.error().message, "rest of non-cons");
}

// The value stack accepts its 20,000,000th entry and refuses the next: an application of the
// unknown operator 00 pushes the operator, each operand and the empty argument list.
TEST(CoreInterpreter, ValueStackLimit) {
  for (size_t extra : {0, 1}) {
    // Each pass needs its own arena, since it builds a list of nearly twenty million cells.
    Allocator a;
    NodePtr operands = kNil;
    // The loop makes kValueStackLimit - 2 + extra operands. With the operator and the empty
    // argument list, that fills the stack exactly when extra is 0 and overshoots by one when it is
    // 1.
    for (size_t i = 0; i + 2 < kValueStackLimit + extra; ++i) operands = *a.new_pair(kNil, operands);
    NodePtr op = *a.new_atom(std::vector<uint8_t>{0x00});
    NodePtr program = *a.new_pair(op, operands);
    EvalResult r = run_program(a, ZarnDialect(0), program, kNil, 0);
    if (extra == 0) {
      ASSERT_TRUE(r.ok()) << r.error().display();
      // 1 for the call, 44 for each nil operand and 1 for the class 0 operator: 2 + 44 *
      // 19,999,998 = 879,999,914.
      EXPECT_EQ(r->cost, 1 + 44 * (kValueStackLimit - 2) + 1);
    } else {
      ASSERT_FALSE(r.ok());
      // The refusal points at nil and not at the program or an operand.
      EXPECT_EQ(r.error(), EvalErr(kNil, "value stack limit reached"));
    }
  }
}

}  // namespace
}  // namespace veriz
