#include "zarn/consensus/gen/run_block_generator.h"

#include <limits>
#include <string>
#include <vector>

#include "kesp_utils/tree_hash.h"
#include "veriz/run_program.h"
#include "veriz/serde.h"
#include "veriz/zarn_dialect.h"
#include "zarn/consensus/coin_id.h"
#include "zarn/consensus/gen/generator_programs.h"
#include "zarn/consensus/tree_hash_memo.h"
#include "zarn/platform/panic.h"

namespace zarn::consensus {

namespace {

using veriz::kNil;

// The reader for the block's generator, puzzles and solutions.
ValidationResult<NodePtr> read_program(Allocator& a, std::span<const uint8_t> bytes, uint32_t flags) {
  auto r = (flags & ALLOW_BACKREFS) ? veriz::deserialize_node_backrefs(a, bytes) : veriz::deserialize_node(a, bytes);
  if (!r.ok()) return zarn::Err(ValidationErr::from_deserialize_error(r.error()));
  return *r;
}

// The fixed programs are always read in the plain form.
ValidationResult<NodePtr> read_fixed(Allocator& a, std::span<const uint8_t> bytes) {
  auto r = veriz::deserialize_node(a, bytes);
  if (!r.ok()) return zarn::Err(ValidationErr::from_deserialize_error(r.error()));
  return *r;
}

ValidationResult<NodePtr> check_node(veriz::NodeResult r) {
  if (!r.ok()) return zarn::Err(ValidationErr::from_eval_err(r.error()));
  return *r;
}

ValidationStatus charge_bytes(uint64_t& budget, size_t len) {
  if (len > std::numeric_limits<uint64_t>::max() / kGeneratorByteCost) {
    return validation_err(kNil, ErrorCode::CostExceeded);
  }
  return subtract_cost(budget, uint64_t(len) * kGeneratorByteCost);
}

// One machine run of a generator call, limited by what remains of the budget and charged to it.
// A run that would start with nothing left ends the call at once: the machine reads a limit of 0
// as no limit, and the call could not succeed after any run anyway (every run costs something).
ValidationResult<NodePtr> run_charged(Allocator& a, const veriz::ZarnDialect& dialect, NodePtr program, NodePtr env,
                                      uint64_t& budget) {
  if (budget == 0) return validation_err(kNil, ErrorCode::CostExceeded);
  auto r = veriz::run_program(a, dialect, program, env, budget);
  if (!r.ok()) return zarn::Err(ValidationErr::from_eval_err(r.error()));
  ZARN_CHECK(subtract_cost(budget, r->cost));
  return r->node;
}

// The proper list of the block references as atoms, in the order given.
ValidationResult<NodePtr> build_refs(Allocator& a, BlockRefs refs) {
  NodePtr list = kNil;
  for (size_t i = refs.size(); i-- > 0;) {
    ZARN_TRY(atom, check_node(a.new_atom(refs[i])));
    ZARN_TRY(pair, check_node(a.new_pair(atom, list)));
    list = pair;
  }
  return list;
}

// The puzzle hashes of a spend list, in order. Each odd spend's puzzle (counting from one) is
// hashed together with the next spend's, when that one parses, so that the two walks share the
// compressor; hashing has no effects, and no error, so hashing a puzzle early changes nothing but
// the time.
class PuzzleHashes {
 public:
  // The hash of `puzzle`, the puzzle of the spend before `rest` in the list.
  zarn::Digest32 next(const Allocator& a, NodePtr puzzle, NodePtr rest) {
    if (held_) {
      held_ = false;
      return held_hash_;
    }
    const veriz::NodeView v = a.node_view(rest);
    if (v.is_pair()) {
      if (auto following = parse_generator_spend(a, v.first); following.ok()) {
        zarn::Digest32 h;
        memo_.hash_both(a, puzzle, following->puzzle, h, held_hash_);
        held_ = true;
        return h;
      }
    }
    return memo_.hash(a, puzzle);
  }

 private:
  TreeHashMemo memo_;  // puzzles of different spends may share subtrees
  zarn::Digest32 held_hash_{};
  bool held_ = false;
};

}  // namespace

veriz::Allocator make_allocator(uint32_t flags) {
  if (flags & LIMIT_HEAP) return veriz::Allocator(500000000, 62500000, 62500000);
  if (flags & LIMIT_OBJECTS) return veriz::Allocator(veriz::kMaxHeapLimit, 62500000, 62500000);
  return veriz::Allocator();
}

ValidationResult<GeneratorSpend> parse_generator_spend(const Allocator& a, NodePtr entry) {
  GeneratorSpend s{};
  ZARN_TRY(parent, list_first(a, entry));
  ZARN_TRY(r1, list_rest(a, entry));
  ZARN_TRY(puzzle, list_first(a, r1));
  ZARN_TRY(r2, list_rest(a, r1));
  ZARN_TRY(amount, list_first(a, r2));
  ZARN_TRY(r3, list_rest(a, r2));
  ZARN_TRY(solution, list_first(a, r3));
  s.parent_id = parent;
  s.puzzle = puzzle;
  s.amount = amount;
  s.solution = solution;
  s.rest = a.node_view(r3).rest;
  return s;
}

template <typename V>
ValidationResult<NodeSpendBundleConditions> run_block_generator_core(Allocator& a, std::span<const uint8_t> program,
                                                                     BlockRefs refs, uint64_t max_cost,
                                                                     uint32_t flags) {
  uint64_t budget = max_cost;
  ZARN_CHECK(charge_bytes(budget, program.size()));
  ZARN_TRY(rom, read_fixed(a, kGeneratorRom));
  ZARN_TRY(generator, read_program(a, program, flags));
  ZARN_TRY(ref_list, build_refs(a, refs));
  ZARN_TRY(env2, check_node(a.new_pair(ref_list, kNil)));
  ZARN_TRY(env1, check_node(a.new_pair(env2, kNil)));
  ZARN_TRY(env, check_node(a.new_pair(generator, env1)));

  const veriz::ZarnDialect dialect(flags);
  ZARN_TRY(result, run_charged(a, dialect, rom, env, budget));
  ZARN_TRY(bundle, parse_spends<V>(a, result, budget, flags));
  bundle.cost = max_cost - budget + bundle.cost;
  return bundle;
}

template <typename V>
ValidationResult<NodeSpendBundleConditions> run_block_generator2_core(Allocator& a, std::span<const uint8_t> program,
                                                                      BlockRefs refs, uint64_t max_cost,
                                                                      uint32_t flags) {
  uint64_t budget = max_cost;
  ZARN_CHECK(charge_bytes(budget, program.size()));
  ZARN_TRY(deserializer, read_fixed(a, kDeserializer));
  ZARN_TRY(generator, read_program(a, program, flags));
  ZARN_TRY(ref_list, build_refs(a, refs));
  ZARN_TRY(env1, check_node(a.new_pair(ref_list, kNil)));
  ZARN_TRY(env, check_node(a.new_pair(deserializer, env1)));

  const veriz::ZarnDialect dialect(flags);
  ZARN_TRY(result, run_charged(a, dialect, generator, env, budget));
  ZARN_TRY(spend_list, list_first(a, result));

  NodeSpendBundleConditions bundle;
  ParseState state;
  PuzzleHashes puzzle_hashes;
  reserve_spends(bundle, state, spend_list_reserve(a, spend_list));
  NodePtr iter = spend_list;
  for (;;) {
    const veriz::NodeView v = a.node_view(iter);
    if (!v.is_pair()) break;
    iter = v.rest;
    ZARN_TRY(spend, parse_generator_spend(a, v.first));
    ZARN_TRY(conditions, run_charged(a, dialect, spend.puzzle, spend.solution, budget));
    ZARN_TRY(puzzle_hash, check_node(a.new_atom(puzzle_hashes.next(a, spend.puzzle, iter))));
    ZARN_CHECK(process_spend<V>(a, bundle, state, spend.parent_id, puzzle_hash, spend.amount, conditions, flags,
                                budget));
  }
  if (a.atom_len(iter) != 0) return validation_err(iter, ErrorCode::GeneratorRuntimeError);
  ZARN_CHECK(validate_conditions(a, bundle, state, kNil, flags));
  bundle.cost = max_cost - budget;
  return bundle;
}

ValidationResult<NodeSpendBundleConditions> run_and_parse_puzzle(Allocator& a, std::span<const uint8_t> puzzle,
                                                                 std::span<const uint8_t> solution,
                                                                 std::span<const uint8_t> parent_id, uint64_t amount,
                                                                 uint64_t max_cost, uint32_t flags) {
  ZARN_TRY(puzzle_node, read_program(a, puzzle, flags));
  ZARN_TRY(solution_node, read_program(a, solution, flags));
  const veriz::ZarnDialect dialect(flags);
  auto run = veriz::run_program(a, dialect, puzzle_node, solution_node, max_cost);
  if (!run.ok()) return zarn::Err(ValidationErr::from_eval_err(run.error()));

  NodeSpendBundleConditions bundle;
  bundle.removal_amount = amount;
  ParseState state;
  const zarn::Digest32 puzzle_hash = kesp_utils::tree_hash_node(a, puzzle_node);
  if (parent_id.size() != 32) {
    zarn::panic("invalid atom, expected 32 bytes (got " + std::to_string(parent_id.size()) + ")");
  }
  const Hash32 id = coin_id(std::span<const uint8_t, 32>(parent_id.data(), 32), puzzle_hash, amount);
  ZARN_TRY(parent_node, check_node(a.new_atom(parent_id)));
  ZARN_TRY(ph_node, check_node(a.new_atom(puzzle_hash)));
  NodeSpend spend(parent_node, amount, ph_node, id);
  EligibilityVisitor::State vs = EligibilityVisitor::new_spend(spend);

  // With max_cost 0 the run had no limit, and the difference wraps so that every condition fits.
  uint64_t budget = max_cost - run->cost;
  ZARN_CHECK(parse_conditions<EligibilityVisitor>(a, bundle, state, std::move(spend), run->node, flags, budget, vs));
  bundle.cost = max_cost - budget;
  return bundle;
}

#define ZARN_INSTANTIATE_GENERATOR_RUNS(V)                                                                     \
  template ValidationResult<NodeSpendBundleConditions> run_block_generator_core<V>(                           \
      Allocator&, std::span<const uint8_t>, BlockRefs, uint64_t, uint32_t);                                   \
  template ValidationResult<NodeSpendBundleConditions> run_block_generator2_core<V>(                          \
      Allocator&, std::span<const uint8_t>, BlockRefs, uint64_t, uint32_t);
ZARN_INSTANTIATE_GENERATOR_RUNS(NoOpVisitor)
ZARN_INSTANTIATE_GENERATOR_RUNS(EligibilityVisitor)
#undef ZARN_INSTANTIATE_GENERATOR_RUNS

}  // namespace zarn::consensus
