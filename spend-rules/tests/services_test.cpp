/*
 * Checks three services around block generators: finding one coin's puzzle and solution in a
 * generator's result, turning a list of spends into a generator program, and compressing such a
 * program. Inputs are written as text, built into trees, and serialized where a service takes
 * bytes. Outputs are compared byte for byte where the encoding is fixed, and otherwise by decoding
 * or running them and comparing what comes out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kesp_utils/tree_hash.h"
#include "tree_builder.h"
#include "veriz/run_program.h"
#include "veriz/serde.h"
#include "veriz/zarn_dialect.h"
#include "zarn/consensus/compression/compressor.h"
#include "zarn/consensus/gen/generator_programs.h"
#include "zarn/consensus/gen/run_block_generator.h"
#include "zarn/consensus/gen/solution_generator.h"
#include "zarn/consensus/get_puzzle_and_solution.h"
#include "zarn/platform/hex.h"

namespace zarn::consensus {
namespace {

using Bytes = std::vector<uint8_t>;
using test_tree::build;

// The tree lives in a local allocator and only its serialized bytes leave. The result is
// dereferenced unchecked, so `text` has to be well formed.
Bytes ser(const std::string& text) {
  veriz::Allocator a;
  return *veriz::serialize_node(a, build(a, text));
}
std::string hex(std::span<const uint8_t> b) { return zarn::hex_encode(b); }

// --- Puzzle and solution lookup -------------------------------------------------------------

class LookupFixture : public ::testing::Test {
 protected:
  // {0} P (32 x 11), {1} the puzzle (q . 5), {2} another puzzle (q . 6), {3} solution (7)
  void SetUp() override {
    // The order here fixes what {0} to {3} mean in every test of the fixture.
    subs_ = {build(a_, "#11:32"), build(a_, "(1 . 5)"), build(a_, "(1 . 6)"), build(a_, "(7)")};
    // The hash searched for is that of {1}, so an entry carrying {2} can match on parent and
    // amount and still be passed over.
    const zarn::Digest32 h = kesp_utils::tree_hash_node(a_, subs_[1]);
    std::copy(h.begin(), h.end(), ph_.begin());
    parent_.fill(0x11);
  }
  // Wraps `spends` in one more list, because the lookup takes the generator's whole output, whose
  // first element is the spend list. "(7)" thus becomes ((7)), a spend list whose only entry is an
  // atom. The tree stays in `result_` so that a test can compare an error's node with it.
  ValidationResult<std::pair<NodePtr, NodePtr>> find(const std::string& spends, uint64_t amount = 5) {
    result_ = build(a_, "(" + spends + ")", subs_);
    return find_coin_puzzle_and_solution(a_, result_, parent_, amount, ph_);
  }
  veriz::Allocator a_;
  std::vector<NodePtr> subs_;
  Hash32 parent_{}, ph_{};
  NodePtr result_ = veriz::kNil;
};

TEST_F(LookupFixture, FindsTheFirstMatch) {
  // A differing puzzle hash, a 31- and a 33-byte parent and a wrong amount are passed over.
  auto r = find("(({0} {2} 5 ()) (#11:31 {1} 5 ()) (#11:33 {1} 5 ()) ({0} {1} 6 ()) ({0} {1} 0x0005 {3}) "
                "({0} {1} 5 ()) (1 2))");
  ASSERT_TRUE(r.ok()) << error_code_name(r.error().code);
  EXPECT_EQ(r->first, subs_[1]);
  // 0x0005 equals 5 despite its leading zero. The next entry also matches but has an empty
  // solution, so getting {3} shows that the earlier one won. The malformed (1 2) after them does
  // no harm, as the search has already ended.
  EXPECT_EQ(r->second, subs_[3]);
  // Only the low 64 bits of the amount count.
  r = find("(({0} {1} 0x010000000000000000 {3}))", 0);
  // The amount is 2^64, a 0x01 byte followed by eight zero bytes, so its low 64 bits are 0, the
  // amount asked for.
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->second, subs_[3]);
}

// Several cases put a malformed entry before a matching one: the error has to end the search, not
// skip ahead. A parent that is a pair is such an error, while an atom of the wrong length merely
// fails to match.
TEST_F(LookupFixture, Failures) {
  struct Case {
    const char* spends;
    ErrorCode code;
  } cases[] = {
      {"()", ErrorCode::InvalidCondition},
      {"(({0} {1} 5 () 9) ({0} {1} 5 {3}))", ErrorCode::InvalidCondition},
      {"(((1) {1} 5 ()) ({0} {1} 5 {3}))", ErrorCode::InvalidParentId},
      {"(({0} {1} (5) ()) ({0} {1} 5 {3}))", ErrorCode::InvalidCoinAmount},
      {"(({0} {1} 5))", ErrorCode::InvalidCondition},
      {"(({0} {1} 5 () . 1))", ErrorCode::InvalidCondition},
      {"(7)", ErrorCode::InvalidCondition},
  };
  for (const Case& c : cases) {
    auto r = find(c.spends);
    ASSERT_FALSE(r.ok()) << c.spends;
    EXPECT_EQ(r.error().code, c.code) << c.spends;
  }
  // An absent coin names the whole result; a list ending in an atom names that atom.
  EXPECT_EQ(find("(({0} {2} 5 ()))").error().node, result_);
  auto r = find("(({0} {2} 5 ()) . 9)");
  EXPECT_EQ(hex(a_.atom(r.error().node)), "09");
  // Called directly, since find() would wrap the atom in a list.
  const NodePtr atom = build(a_, "5");
  EXPECT_EQ(find_coin_puzzle_and_solution(a_, atom, parent_, 5, ph_).error(),
            ValidationErr(atom, ErrorCode::InvalidCondition));
}

// --- Solution generators --------------------------------------------------------------------

SolutionSpend spend(uint8_t parent_byte, uint64_t amount, const Bytes& puzzle, const Bytes& solution) {
  SolutionSpend s;
  s.coin.parent_coin_info.fill(parent_byte);
  // Unrelated to the puzzle given. The exact bytes expected below hold no puzzle hash, so this
  // value leaves no trace in the output.
  s.coin.puzzle_hash.fill(0xee);
  s.coin.amount = amount;
  s.puzzle_reveal = puzzle;
  s.solution = solution;
  return s;
}

TEST(SolutionGenerator, ExactBytes) {
  EXPECT_EQ(hex(*build_solution_generator({})), "ff01ff8080");
  const Bytes puzzle = ser("(1 . 5)"), solution = ser("(7 8)");
  const std::string p(64, 'a');
  struct Case {
    uint64_t amount;
    // Amounts are minimal signed atoms: 0 is the empty atom 80, and 128 needs a leading zero byte
    // to stay positive, giving 82 00 80. The largest 64-bit value takes nine bytes for the same
    // reason.
    const char* amount_hex;
  } cases[] = {{1, "01"}, {0, "80"}, {128, "820080"}, {0xFFFFFFFFFFFFFFFF, "8900ffffffffffffffff"}};
  for (const Case& c : cases) {
    const SolutionSpend s[] = {spend(0xaa, c.amount, puzzle, solution)};
    // The opening reads ff 01 for the quote, then one ff each for the output list, the spend list
    // and the entry, then a0 for a 32-byte atom. The closing 80s end the entry, the spend list and
    // the output list, in that order.
    EXPECT_EQ(hex(*build_solution_generator(s)),
              "ff01ffffffa0" + p + "ff" + hex(puzzle) + "ff" + c.amount_hex + "ff" + hex(solution) + "808080")
        << c.amount;
  }
}

TEST(SolutionGenerator, ReverseOrderAndBackReferenceInput) {
  const Bytes puzzle = ser("(1 . ((51 #22:32 1) (51 #22:32 2)))");
  veriz::Allocator scratch;
  const Bytes puzzle_br =
      *veriz::serialize_node_backrefs(scratch, *veriz::deserialize_node(scratch, puzzle));
  // The repeated 32-byte atom gives the serializer something to refer back to. Were both forms
  // equal, the comparison of `packed` with `plain` would prove nothing.
  ASSERT_NE(puzzle_br, puzzle);
  const Bytes solution = ser("()");
  const SolutionSpend plain[] = {spend(0x01, 5, puzzle, solution), spend(0x02, 6, puzzle, solution)};
  const SolutionSpend packed[] = {spend(0x01, 5, puzzle_br, solution), spend(0x02, 6, puzzle_br, solution)};
  const Bytes out = *build_solution_generator(plain);
  EXPECT_EQ(*build_solution_generator(packed), out);

  // Running it lists Y before X, in the shape the block generator runs read.
  veriz::Allocator a;
  auto r = run_block_generator2_core<NoOpVisitor>(a, out, {}, 11000000000ULL, 0);
  ASSERT_TRUE(r.ok()) << error_code_name(r.error().code);
  ASSERT_EQ(r->spends.size(), 2u);
  EXPECT_EQ(a.atom(r->spends[0].parent_id)[0], 0x02);
  EXPECT_EQ(a.atom(r->spends[1].parent_id)[0], 0x01);
  // Amount 6 belongs to parent 0x02, so whole spends were reversed, not just the parent ids.
  EXPECT_EQ(r->spends[0].coin_amount, 6u);

  // The back-reference output reads back to the same program.
  const Bytes out_br = *build_solution_generator_backrefs(plain);
  veriz::Allocator b;
  EXPECT_EQ(hex(*veriz::serialize_node(b, *veriz::deserialize_node_backrefs(b, out_br))), hex(out));
}

TEST(SolutionGenerator, MalformedInput) {
  const Bytes good = ser("()");
  // A pair marker and its first element, with the second element absent.
  const Bytes truncated = {0xff, 0x01};
  const SolutionSpend bad_puzzle[] = {spend(1, 1, truncated, good)};
  const SolutionSpend bad_solution[] = {spend(1, 1, good, truncated)};
  for (auto s : {std::span<const SolutionSpend>(bad_puzzle), std::span<const SolutionSpend>(bad_solution)}) {
    auto r = build_solution_generator(s);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text, "failed to fill whole buffer");
  }
}

// --- Compression ----------------------------------------------------------------------------

TEST(Compression, OutputLayout) {
  const Bytes out = *compress_generator(Bytes{0x80});
  // The input travels as one quoted atom beside the quoted decompressor. Here it is the single
  // byte 80, which needs the length prefix 81 because only bytes below 80 stand for themselves.
  EXPECT_EQ(hex(out), "ff02ffff01" + hex(kDecompressor) + "ffff01818080");
  EXPECT_FALSE(compress_generator(Bytes{0xff, 0x01}).ok());
  // Empty input is not nil, which is the one byte 80.
  EXPECT_FALSE(compress_generator(Bytes{}).ok());
}

// The compressed program evaluates to the original program's tree (the decompressor is a
// back-reference reader written for the machine), which then runs to the original's spends.
TEST(Compression, CompressedProgramEvaluatesToTheOriginal) {
  std::string text = "(1 (";
  for (const char* parent : {"#11:32", "#12:32", "#13:32", "#14:32"}) {
    // Only the parent differs between entries, so the puzzle repeats four times and compresses
    // well.
    text += std::string("(") + parent + " (1 . ((51 #22:32 1) (60 #44:100))) 10 ())";
  }
  text += "))";
  const Bytes gen = ser(text);
  const Bytes packed = *compress_generator(gen);
  // The decompressor is a fixed overhead, so this holds only if the packed atom and its framing
  // are smaller than the original.
  EXPECT_LT(packed.size(), gen.size() + kDecompressor.size());

  veriz::Allocator a;
  // The plain reader suffices, because any back-references sit inside the quoted atom as data.
  const NodePtr program = *veriz::deserialize_node(a, packed);
  auto value = veriz::run_program(a, veriz::ZarnDialect(0), program, veriz::kNil, 0);
  ASSERT_TRUE(value.ok()) << value.error().message;
  const Bytes decompressed = *veriz::serialize_node(a, value->node);
  EXPECT_EQ(hex(decompressed), hex(gen));

  veriz::Allocator a1, a2;
  auto want = run_block_generator2_core<NoOpVisitor>(a1, gen, {}, 11000000000ULL, 0);
  auto got = run_block_generator2_core<NoOpVisitor>(a2, decompressed, {}, 11000000000ULL, 0);
  ASSERT_TRUE(want.ok() && got.ok());
  ASSERT_EQ(got->spends.size(), 4u);
  // A coin id is derived from parent, puzzle hash and amount, so equal ids in order cover all
  // three. They are plain values, comparable across the two allocators, unlike nodes.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(got->spends[i].coin_id, want->spends[i].coin_id);
}

}  // namespace
}  // namespace zarn::consensus
