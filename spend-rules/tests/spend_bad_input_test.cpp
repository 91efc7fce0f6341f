// Hostile generators and puzzles: mutated and truncated programs, deep and wide trees, huge atoms
// and huge counts. Whatever the input, a call ends with a result or an error code, its memory stays
// proportional to its input and budget, and a result is always self-consistent.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kesp_utils/tree_hash.h"
#include "tree_builder.h"
#include "veriz/serde.h"
#include "zarn/consensus/coin_id.h"
#include "zarn/consensus/gen/run_block_generator.h"
#include "zarn/platform/hex.h"
#include "zarn/platform/sha256.h"

namespace zarn::consensus {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint64_t kBlockCost = 11'000'000'000;

Bytes ser(const Allocator& a, NodePtr n, bool backrefs = false) {
  auto r = backrefs ? veriz::serialize_node_backrefs(a, n) : veriz::serialize_node(a, n);
  EXPECT_TRUE(r.ok());
  return r.ok() ? *r : Bytes{};
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// (q . (spends)): a generator that lists `spends`.
NodePtr generator_of(Allocator& a, NodePtr spends) { return *a.new_pair(veriz::kOne, *a.new_pair(spends, veriz::kNil)); }

Hash32 parent_id(uint32_t i) {
  Hash32 p{};
  p.fill(0x5a);
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(i >> (8 * k));
  return p;
}

std::string hex32(const Hash32& h) { return "0x" + zarn::hex_encode(h); }

// `text` with every P replaced by `parent`.
std::string with_parent(std::string_view text, const std::string& parent) {
  std::string out;
  for (char ch : text) {
    if (ch == 'P') {
      out += parent;
    } else {
      out += ch;
    }
  }
  return out;
}

// (parent puzzle amount solution): one spend of a generator's list.
NodePtr spend_entry(Allocator& a, const Hash32& parent, NodePtr puzzle, NodePtr amount, NodePtr solution) {
  NodePtr e = *a.new_pair(solution, veriz::kNil);
  e = *a.new_pair(amount, e);
  e = *a.new_pair(puzzle, e);
  return *a.new_pair(*a.new_atom(parent), e);
}

// A nest of `depth` pairs through their first elements: (((...))).
NodePtr deep_tree(Allocator& a, size_t depth) {
  NodePtr n = veriz::kNil;
  for (size_t i = 0; i < depth; ++i) n = *a.new_pair(n, veriz::kNil);
  return n;
}

// A tree of `levels` doubling levels above the condition (1): tiny when shared, 2^levels leaves
// when expanded.
NodePtr doubling_tree(Allocator& a, int levels) {
  NodePtr n = test_tree::build(a, "((1))");
  for (int i = 0; i < levels; ++i) n = *a.new_pair(n, n);
  return n;
}

struct Outcome {
  bool ok = false;
  ErrorCode code = ErrorCode::GeneratorRuntimeError;
  uint64_t cost = 0;
  std::vector<Hash32> coin_ids;
  size_t heap = 0;   // arena bytes after the call
  size_t nodes = 0;  // arena pairs and atoms after the call
};

// Checks a successful result for consistency: cost within the limit, coin ids that match their
// coins, amount sums that match the spends and outputs, no minting.
void check_consistent(const Allocator& a, const NodeSpendBundleConditions& r, uint64_t max_cost, bool bundle) {
  if (max_cost != 0) {
    EXPECT_LE(r.cost, max_cost);
  }
  uint128_t removals = 0;
  uint128_t additions = 0;
  for (const NodeSpend& s : r.spends) {
    ASSERT_EQ(a.atom_len(s.parent_id), 32u);
    ASSERT_EQ(a.atom_len(s.puzzle_hash), 32u);
    EXPECT_EQ(s.coin_id, coin_id(std::span<const uint8_t, 32>(a.atom(s.parent_id).data(), 32),
                                 std::span<const uint8_t, 32>(a.atom(s.puzzle_hash).data(), 32), s.coin_amount));
    removals += s.coin_amount;
    for (const NewCoin& c : s.create_coin) additions += c.amount;
  }
  EXPECT_TRUE(additions == r.addition_amount);
  if (bundle) {
    EXPECT_TRUE(removals == r.removal_amount);
    EXPECT_TRUE(r.removal_amount >= r.addition_amount);
  }
}

Outcome run_form(int form, std::span<const uint8_t> gen, uint32_t flags, uint64_t max_cost, BlockRefs refs = {}) {
  Allocator a = make_allocator(flags);
  auto r = form == 1 ? run_block_generator_core<EligibilityVisitor>(a, gen, refs, max_cost, flags)
                     : run_block_generator2_core<EligibilityVisitor>(a, gen, refs, max_cost, flags);
  Outcome o;
  o.heap = a.heap_size();
  o.nodes = a.pair_count() + a.atom_count();
  if (!r.ok()) {
    o.code = r.error().code;
    return o;
  }
  o.ok = true;
  o.cost = r->cost;
  check_consistent(a, *r, max_cost, true);
  for (const NodeSpend& s : r->spends) o.coin_ids.push_back(s.coin_id);
  return o;
}

Outcome run_puzzle(std::span<const uint8_t> puzzle, std::span<const uint8_t> solution, uint32_t flags,
                   uint64_t max_cost) {
  Allocator a = make_allocator(LIMIT_HEAP);
  const Hash32 parent = parent_id(7);
  auto r = run_and_parse_puzzle(a, puzzle, solution, parent, 1, max_cost, flags);
  Outcome o;
  o.heap = a.heap_size();
  o.nodes = a.pair_count() + a.atom_count();
  if (!r.ok()) {
    o.code = r.error().code;
    return o;
  }
  o.ok = true;
  o.cost = r->cost;
  check_consistent(a, *r, max_cost, false);
  EXPECT_EQ(r->spends.size(), 1u);
  return o;
}

// Both forms walk the same spends, the first inside the ROM: when the first succeeds the second
// must too, with the same coins and at no greater cost; when only the second succeeds, the first
// can only have run out of budget.
void expect_forms_agree(const Outcome& first, const Outcome& second, const std::string& where) {
  if (first.ok) {
    ASSERT_TRUE(second.ok) << where << ": " << error_code_name(second.code);
    EXPECT_EQ(first.coin_ids, second.coin_ids) << where;
    EXPECT_LE(second.cost, first.cost) << where;
  } else if (second.ok) {
    EXPECT_EQ(first.code, ErrorCode::CostExceeded) << where << ": " << error_code_name(first.code);
  }
}

// Two spends of the puzzle 1 (which returns its solution as the conditions), with outputs,
// signatures, announcements asserted across the spends, and relative conditions.
NodePtr sample_spends(Allocator& a) {
  const Hash32 ph1 = kesp_utils::tree_hash_node(a, veriz::kOne);
  const Hash32 id0 = coin_id(parent_id(0), ph1, 10);
  Bytes m(id0.begin(), id0.end());
  m.push_back('a');
  const Hash32 ann = zarn::sha256(m);
  const std::string text = "((" + hex32(parent_id(0)) + " 1 10 ((51 #22:32 4 (#23:32)) (50 #aa:48 0x6d) (60 0x61))) (" +
                           hex32(parent_id(1)) + " 1 10 ((51 #22:32 5) (61 " + hex32(ann) + ") (82 3) (52 2))))";
  return test_tree::build(a, text);
}

// Every single-byte change of a valid generator (to a structural byte, or one bit flipped) and
// every single-byte deletion, plain and compressed, through both forms.
TEST(SpendBadInput, MutatedGenerators) {
  Allocator a;
  const NodePtr gen = generator_of(a, sample_spends(a));
  for (bool backrefs : {false, true}) {
    const Bytes base = ser(a, gen, backrefs);
    const uint32_t flags = backrefs ? (ALLOW_BACKREFS | MEMPOOL_MODE) : 0;
    const uint64_t max_cost = base.size() * kGeneratorByteCost + 40'000'000;
    ASSERT_TRUE(run_form(1, base, flags, max_cost).ok);
    ASSERT_TRUE(run_form(2, base, flags, max_cost).ok);
    std::vector<Bytes> variants;
    for (size_t i = 0; i < base.size(); ++i) {
      for (int v : {0x80, 0xfe, 0xff, base[i] ^ 0x01}) {
        Bytes m = base;
        m[i] = static_cast<uint8_t>(v);
        if (m != base) variants.push_back(std::move(m));
      }
      Bytes d = base;
      d.erase(d.begin() + static_cast<long>(i));
      variants.push_back(std::move(d));
    }
    for (size_t k = 0; k < variants.size(); ++k) {
      const std::string where = (backrefs ? "compressed variant " : "variant ") + std::to_string(k);
      expect_forms_agree(run_form(1, variants[k], flags, max_cost), run_form(2, variants[k], flags, max_cost), where);
    }
  }
}

// Truncation in the roles the plain-generator truncations do not reach: a compressed generator,
// a block reference read by the deserializer program, and a puzzle run's puzzle and solution.
TEST(SpendBadInput, TruncatedInputsInEveryRole) {
  Allocator a;
  const NodePtr spends = sample_spends(a);
  const Bytes compressed = ser(a, generator_of(a, spends), true);
  for (size_t n = 0; n < compressed.size(); ++n) {
    const std::span<const uint8_t> prefix(compressed.data(), n);
    for (int form : {1, 2}) {
      const Outcome o = run_form(form, prefix, ALLOW_BACKREFS, kBlockCost);
      ASSERT_FALSE(o.ok) << n;
      EXPECT_EQ(o.code, ErrorCode::GeneratorRuntimeError) << n;
    }
  }

  // (c (a 2 (c 9 ())) ()): the spend list is the first block reference, read by the deserializer
  // program. Every proper prefix of the reference fails inside that program.
  const Bytes reader = ser(a, test_tree::build(a, "(4 (2 2 (4 9 ())) ())"));
  const Bytes ref = ser(a, spends);
  ASSERT_TRUE(run_form(2, reader, 0, kBlockCost, BlockRefs(std::vector<std::span<const uint8_t>>{ref})).ok);
  for (size_t n = 0; n < ref.size(); ++n) {
    const std::vector<std::span<const uint8_t>> refs{std::span<const uint8_t>(ref.data(), n)};
    for (int form : {1, 2}) {
      const Outcome o = run_form(form, reader, 0, kBlockCost, refs);
      ASSERT_FALSE(o.ok) << n;
      EXPECT_EQ(o.code, ErrorCode::GeneratorRuntimeError) << n;
    }
  }

  const Bytes puzzle = ser(a, test_tree::build(a, "(4 (4 (1 . 51) (4 (11 2) (4 (1 . 1) ()))) 3)"));
  const Bytes solution = ser(a, test_tree::build(a, "(0x61 (60 0x62) (1))"));
  for (bool backrefs : {false, true}) {
    const uint32_t flags = backrefs ? ALLOW_BACKREFS : 0;
    ASSERT_TRUE(run_puzzle(puzzle, solution, flags, 0).ok);
    for (size_t n = 0; n < puzzle.size(); ++n) {
      EXPECT_EQ(run_puzzle(std::span(puzzle.data(), n), solution, flags, 0).code, ErrorCode::GeneratorRuntimeError);
    }
    for (size_t n = 0; n < solution.size(); ++n) {
      EXPECT_EQ(run_puzzle(puzzle, std::span(solution.data(), n), flags, 0).code, ErrorCode::GeneratorRuntimeError);
    }
  }
}

// A deep tree (50,000 levels) in each place a generator can put one. Nothing recurses on the
// input, and each place fails with its own code or is passed through untouched.
TEST(SpendBadInput, DeepTreesInEveryPosition) {
  constexpr size_t kDepth = 50'000;
  struct Case {
    const char* what;
    const char* spends;  // {0} is the deep tree
    std::optional<ErrorCode> first;   // nullopt: success
    std::optional<ErrorCode> second;
  };
  const std::string p = hex32(parent_id(1));
  const std::vector<Case> cases = {
      {"parent id", "(({0} 1 10 ()))", ErrorCode::InvalidParentId, ErrorCode::InvalidParentId},
      {"amount", "((P 1 {0} ()))", ErrorCode::InvalidCoinAmount, ErrorCode::InvalidCoinAmount},
      {"output puzzle hash", "((P 1 10 ((51 {0} 1))))", ErrorCode::InvalidPuzzleHash, ErrorCode::InvalidPuzzleHash},
      {"signature key", "((P 1 10 ((50 {0} 0x01))))", ErrorCode::InvalidPubkey, ErrorCode::InvalidPubkey},
      {"announcement", "((P 1 10 ((60 {0}))))", ErrorCode::InvalidCoinAnnouncement,
       ErrorCode::InvalidCoinAnnouncement},
      {"opcode", "((P 1 10 (({0} 1))))", std::nullopt, std::nullopt},
      {"solution as conditions", "((P 1 10 {0}))", std::nullopt, std::nullopt},
      {"spend entry tail", "((P 1 10 () . {0}))", std::nullopt, std::nullopt},
      {"spend list", "{0}", ErrorCode::GeneratorRuntimeError, ErrorCode::InvalidCondition},
  };
  for (const Case& c : cases) {
    const std::string spends = with_parent(c.spends, p);
    const std::optional<ErrorCode>& first = c.first;
    const std::optional<ErrorCode>& second = c.second;
    Allocator a;
    const Bytes bytes = ser(a, generator_of(a, test_tree::build(a, spends, {deep_tree(a, kDepth)})));
    for (uint32_t flags : {0u, ALLOW_BACKREFS}) {  // both readers
      const Outcome o1 = run_form(1, bytes, flags, kBlockCost);
      const Outcome o2 = run_form(2, bytes, flags, kBlockCost);
      EXPECT_EQ(o1.ok, !first) << c.what << ": " << error_code_name(o1.code);
      if (first && !o1.ok) {
        EXPECT_EQ(o1.code, *first) << c.what;
      }
      EXPECT_EQ(o2.ok, !second) << c.what << ": " << error_code_name(o2.code);
      if (second && !o2.ok) {
        EXPECT_EQ(o2.code, *second) << c.what;
      }
    }
  }

  // A deep rest of the generator's output (passed over), and a spend whose solution is 5,000
  // levels deep read from a block reference by the deserializer program (machine code, whose
  // cost bounds the depth it can reach).
  Allocator a;
  const Bytes rest = ser(a, test_tree::build(a, "(1 . (() . {0}))", {deep_tree(a, kDepth)}));
  for (int form : {1, 2}) EXPECT_TRUE(run_form(form, rest, 0, kBlockCost).ok) << form;
  const Bytes reader = ser(a, test_tree::build(a, "(4 (2 2 (4 9 ())) ())"));
  const Bytes ref = ser(a, test_tree::build(a, "((" + p + " 1 10 {0}))", {deep_tree(a, 5'000)}));
  const std::vector<std::span<const uint8_t>> refs{ref};
  for (int form : {1, 2}) EXPECT_TRUE(run_form(form, reader, 0, kBlockCost, refs).ok) << form;
}

// Wide lists and large counts: many spends, many conditions, more costly conditions than the
// budget allows, and trees whose expansion is astronomically larger than their compressed form.
TEST(SpendBadInput, WideTreesAndLargeCounts) {
  {
    // 2,000 spends of one shared puzzle (q . ((60 0x78))), written once through back-references.
    Allocator a;
    const NodePtr puzzle = test_tree::build(a, "(1 . ((60 0x78)))");
    NodePtr list = veriz::kNil;
    for (uint32_t i = 0; i < 2000; ++i) {
      list = *a.new_pair(spend_entry(a, parent_id(i), puzzle, *a.new_small_number(3), veriz::kNil), list);
    }
    const Bytes gen = ser(a, generator_of(a, list), true);
    const Outcome o1 = run_form(1, gen, ALLOW_BACKREFS, kBlockCost);
    const Outcome o2 = run_form(2, gen, ALLOW_BACKREFS, kBlockCost);
    ASSERT_TRUE(o1.ok && o2.ok);
    EXPECT_EQ(o2.coin_ids.size(), 2000u);
    expect_forms_agree(o1, o2, "2,000 spends");
  }
  {
    // One spend with 50,000 free conditions; then 40,000 outputs with a budget for a few dozen:
    // the cost is charged before each condition's arguments are read, so the walk stops early.
    Allocator a;
    NodePtr free_conds = veriz::kNil;
    NodePtr outputs = veriz::kNil;
    for (int i = 0; i < 50'000; ++i) {
      free_conds = *a.new_pair(test_tree::build(a, "(83 " + std::to_string(i % 1000) + ")"), free_conds);
      if (i < 40'000) outputs = *a.new_pair(test_tree::build(a, "(51 #22:32 " + std::to_string(i) + ")"), outputs);
    }
    const std::string p = hex32(parent_id(2));
    const Bytes many = ser(a, generator_of(a, test_tree::build(a, "((" + p + " 1 10 {0}))", {free_conds})));
    const Bytes costly = ser(a, generator_of(a, test_tree::build(a, "((" + p + " 1 10 {0}))", {outputs})));
    for (int form : {1, 2}) {
      EXPECT_TRUE(run_form(form, many, 0, kBlockCost).ok) << form;
      const Outcome o = run_form(form, costly, 0, costly.size() * kGeneratorByteCost + 100'000'000);
      EXPECT_EQ(o.code, ErrorCode::CostExceeded) << form;
    }
  }
  {
    // A puzzle of 2^60 leaves in under a kilobyte. The first form hashes it in machine code and
    // runs out of budget (100,000,000 beyond the bytes); the second form and the puzzle run hash
    // each shared node once.
    Allocator a;
    const NodePtr puzzle = *a.new_pair(veriz::kOne, doubling_tree(a, 60));
    const std::string p = hex32(parent_id(3));
    const Bytes gen = ser(a, generator_of(a, test_tree::build(a, "((" + p + " {0} 1 ()))", {puzzle})), true);
    ASSERT_LT(gen.size(), 1000u);
    const uint64_t budget = gen.size() * kGeneratorByteCost + 100'000'000;
    EXPECT_EQ(run_form(1, gen, ALLOW_BACKREFS, budget).code, ErrorCode::CostExceeded);
    EXPECT_TRUE(run_form(2, gen, ALLOW_BACKREFS, budget).ok);
    EXPECT_TRUE(run_puzzle(ser(a, puzzle, true), ser(a, veriz::kNil), ALLOW_BACKREFS, 0).ok);

    // The same tree as a condition list (its conditions have pairs for opcodes) and as an
    // announcement message.
    const Bytes identity = ser(a, veriz::kOne);
    const Bytes as_conditions = ser(a, doubling_tree(a, 60), true);
    EXPECT_TRUE(run_puzzle(identity, as_conditions, ALLOW_BACKREFS, 0).ok);
    EXPECT_EQ(run_puzzle(identity, as_conditions, ALLOW_BACKREFS | MEMPOOL_MODE, 0).code,
              ErrorCode::InvalidConditionOpcode);
    const Bytes as_message = ser(a, test_tree::build(a, "((60 {0}))", {doubling_tree(a, 60)}), true);
    EXPECT_EQ(run_puzzle(identity, as_message, ALLOW_BACKREFS, 0).code, ErrorCode::InvalidCoinAnnouncement);
  }
}

// Atom length prefixes declaring up to the largest length the format can express, with only a
// few bytes behind them, in every role that reads a program: each read fails without allocating
// what was declared. Then real large atoms in each place a condition reads one.
TEST(SpendBadInput, HugeAtoms) {
  const std::vector<Bytes> prefixes = {
      {0xc0, 0x40},                    // 64 bytes (2-byte prefix)
      {0xe0, 0xff, 0xff},              // about 2 MB
      {0xf0, 0xff, 0xff, 0xff},        // about 256 MB
      {0xf8, 0x3f, 0xff, 0xff, 0xff},  // about 4 GB
      {0xfb, 0xff, 0xff, 0xff, 0xff},  // the largest 34-bit length
      {0xfc, 0xff, 0xff, 0xff, 0xff},  // no such prefix
  };
  constexpr size_t kSmallHeap = 1 << 20;
  for (const Bytes& prefix : prefixes) {
    const Bytes atom = concat({prefix, {1, 2, 3, 4}});
    const Bytes quoted = concat({{0xff, 0x01}, atom});
    for (uint32_t flags : {0u, ALLOW_BACKREFS}) {
      for (int form : {1, 2}) {
        const Outcome o = run_form(form, quoted, flags, kBlockCost);
        EXPECT_EQ(o.code, ErrorCode::GeneratorRuntimeError);
        EXPECT_LT(o.heap, kSmallHeap);
      }
      const Outcome as_puzzle = run_puzzle(quoted, Bytes{0x80}, flags, 0);
      EXPECT_EQ(as_puzzle.code, ErrorCode::GeneratorRuntimeError);
      EXPECT_LT(as_puzzle.heap, kSmallHeap);
      const Outcome as_solution = run_puzzle(Bytes{0x01}, atom, flags, 0);
      EXPECT_EQ(as_solution.code, ErrorCode::GeneratorRuntimeError);
      EXPECT_LT(as_solution.heap, kSmallHeap);
    }
    // The same atom inside a block reference, read by the deserializer program.
    Allocator a;
    const Bytes reader = ser(a, test_tree::build(a, "(4 (2 2 (4 9 ())) ())"));
    const std::vector<std::span<const uint8_t>> refs{atom};
    for (int form : {1, 2}) {
      const Outcome o = run_form(form, reader, 0, kBlockCost, refs);
      EXPECT_FALSE(o.ok);
      EXPECT_LT(o.heap, kSmallHeap);
    }
  }

  // 200,000-byte atoms where a condition or a spend reads an atom.
  struct Case {
    const char* spends;  // {0} is the large atom
    std::optional<ErrorCode> expected;
    uint32_t flags;
  };
  const std::string p = hex32(parent_id(4));
  const std::vector<Case> cases = {
      {"(({0} 1 10 ()))", ErrorCode::InvalidParentId, 0},
      {"((P 1 {0} ()))", ErrorCode::InvalidCoinAmount, 0},
      {"((P 1 10 ((51 #22:32 {0}))))", ErrorCode::AmountExceedsMaximum, 0},
      {"((P 1 10 ((60 {0}))))", ErrorCode::InvalidCoinAnnouncement, 0},
      {"((P 1 10 ((50 #aa:48 {0}))))", ErrorCode::InvalidMessage, 0},
      {"((P 1 10 (({0} 1))))", std::nullopt, 0},
      {"((P 1 10 (({0} 1))))", ErrorCode::InvalidConditionOpcode, MEMPOOL_MODE},
      {"((P 1 10 ((83 {0}))))", ErrorCode::AssertHeightAbsolute, 0},
      {"((P 1 10 ((90 {0}))))", ErrorCode::InvalidSoftforkCost, ENABLE_SOFTFORK_CONDITION},
  };
  for (const Case& c : cases) {
    const std::string spends = with_parent(c.spends, p);
    Allocator a;
    const NodePtr big = *a.new_atom(Bytes(200'000, 0x01));
    const Bytes gen = ser(a, generator_of(a, test_tree::build(a, spends, {big})));
    for (int form : {1, 2}) {
      const Outcome o = run_form(form, gen, c.flags, kBlockCost);
      EXPECT_EQ(o.ok, !c.expected) << c.spends << " form " << form << ": " << error_code_name(o.code);
      if (c.expected && !o.ok) {
        EXPECT_EQ(o.code, *c.expected) << c.spends << " form " << form;
      }
    }
  }

  // A 4 MB block reference that the generator never reads costs nothing.
  const Bytes unused(4'000'000, 0xff);
  const std::vector<std::span<const uint8_t>> refs{unused};
  for (int form : {1, 2}) {
    const Outcome o = run_form(form, Bytes{0xff, 0x01, 0xff, 0x80, 0x80}, 0, kBlockCost, refs);
    ASSERT_TRUE(o.ok) << form;
  }
}

// Large values in the conditions' own arithmetic: a SOFTFORK cost beyond any budget, and outputs
// whose sum exceeds 64 bits.
TEST(SpendBadInput, HugeValues) {
  Allocator a;
  const std::string p = hex32(parent_id(5));
  const Bytes softfork = ser(a, generator_of(a, test_tree::build(a, "((" + p + " 1 10 ((90 0x00ffffffff))))")));
  const Bytes outputs = ser(a, generator_of(a, test_tree::build(a, "((" + p +
                                                                      " 1 0x00ffffffffffffffff ((51 #22:32 "
                                                                      "0x00ffffffffffffffff) (51 #23:32 "
                                                                      "0x00ffffffffffffffff))))")));
  for (int form : {1, 2}) {
    EXPECT_EQ(run_form(form, softfork, ENABLE_SOFTFORK_CONDITION, kBlockCost).code, ErrorCode::CostExceeded);
    EXPECT_EQ(run_form(form, outputs, 0, kBlockCost).code, ErrorCode::MintingCoin);
  }
}

// A generator whose byte cost alone exceeds the budget is refused before a byte of it is read.
TEST(SpendBadInput, ByteCostRefusesBeforeReading) {
  const Bytes nested(2'000'000, 0xff);
  const size_t fresh = Allocator().pair_count() + Allocator().atom_count();
  for (int form : {1, 2}) {
    const Outcome o = run_form(form, nested, ALLOW_BACKREFS, nested.size() * kGeneratorByteCost - 1);
    EXPECT_EQ(o.code, ErrorCode::CostExceeded);
    EXPECT_EQ(o.nodes, fresh);
  }
}

// Generators that try to grow without end: an atom doubled on every recursion, and a list grown
// by one pair on every recursion. Each stops at the budget, holding memory in proportion to it
// (every heap byte a run makes costs at least 10, every pair at least 50).
TEST(SpendBadInput, MemoryFollowsTheBudget) {
  Allocator a;
  // L = (a 2 (c 2 (c (concat 5 5) ()))), run on (L 0x78).
  const Bytes doubling =
      ser(a, test_tree::build(a, "(2 (1 . {0}) (4 (1 . {0}) (4 (1 . 0x78) ())))",
                              {test_tree::build(a, "(2 2 (4 2 (4 (14 5 5) ())))")}));
  // L = (a 2 (c 2 (c (c 5 5) ()))), run on (L ()): a tree that doubles when expanded.
  const Bytes consing = ser(a, test_tree::build(a, "(2 (1 . {0}) (4 (1 . {0}) (4 () ())))",
                                                {test_tree::build(a, "(2 2 (4 2 (4 (4 5 5) ())))")}));
  constexpr uint64_t kBudget = 20'000'000;
  for (const Bytes* gen : {&doubling, &consing}) {
    for (uint32_t flags : {0u, LIMIT_HEAP}) {
      for (int form : {1, 2}) {
        const Outcome o = run_form(form, *gen, flags, kBudget);
        EXPECT_FALSE(o.ok);
        EXPECT_LT(o.heap, kBudget / 10);
        EXPECT_LT(o.nodes, kBudget / 25);
      }
    }
  }
  const Bytes puzzle = ser(a, test_tree::build(a, "(2 (1 . {0}) (4 (1 . {0}) (4 (1 . 0x78) ())))",
                                               {test_tree::build(a, "(2 2 (4 2 (4 (14 5 5) ())))")}));
  const Outcome o = run_puzzle(puzzle, Bytes{0x80}, 0, kBudget);
  EXPECT_EQ(o.code, ErrorCode::CostExceeded);
  EXPECT_LT(o.heap, kBudget / 10);
}

}  // namespace
}  // namespace zarn::consensus
