// The entry points of the spend rules: block generators in both forms, and one puzzle run.
//
// Each call has one cost budget: the maximum cost, reduced in turn by 12,000 per generator byte,
// by each machine run and by each condition; whichever does not fit ends the call with
// (nil, CostExceeded). Every run is limited by the budget that remains. Results refer to nodes of
// the Allocator passed in; convert them before dropping it.
#pragma once

#include <cstdint>
#include <span>

#include "veriz/allocator.h"
#include "zarn/consensus/gen/conditions.h"

namespace zarn::consensus {

// An arena with the limits the flags word asks for: LIMIT_HEAP gives 500,000,000 heap bytes and
// 62,500,000 pairs and atoms; else LIMIT_OBJECTS gives 62,500,000 pairs and atoms; else the
// arena's defaults.
veriz::Allocator make_allocator(uint32_t flags);

using BlockRefs = std::span<const std::span<const uint8_t>>;

// First form: the generator ROM runs the generator and every puzzle in one machine run.
template <typename V>
ValidationResult<NodeSpendBundleConditions> run_block_generator_core(veriz::Allocator& a,
                                                                     std::span<const uint8_t> program,
                                                                     BlockRefs refs, uint64_t max_cost,
                                                                     uint32_t flags);

// Second form: the generator runs with the deserializer and the block references; then each
// puzzle runs on its own, in spend order.
template <typename V>
ValidationResult<NodeSpendBundleConditions> run_block_generator2_core(veriz::Allocator& a,
                                                                      std::span<const uint8_t> program,
                                                                      BlockRefs refs, uint64_t max_cost,
                                                                      uint32_t flags);

// Runs one puzzle on its solution for the coin (parent_id, tree hash of the puzzle, amount) and
// parses its conditions with the eligibility visitor. No byte cost is charged and the bundle
// checks do not run. A max_cost of 0 runs without limit. A parent id that is not 32 bytes, once
// the run has succeeded, is a zarn::Panic "invalid atom, expected 32 bytes (got N)".
ValidationResult<NodeSpendBundleConditions> run_and_parse_puzzle(veriz::Allocator& a, std::span<const uint8_t> puzzle,
                                                                 std::span<const uint8_t> solution,
                                                                 std::span<const uint8_t> parent_id, uint64_t amount,
                                                                 uint64_t max_cost, uint32_t flags);

// The first four elements of a second-form spend entry and what follows them.
struct GeneratorSpend {
  NodePtr parent_id;
  NodePtr puzzle;
  NodePtr amount;
  NodePtr solution;
  NodePtr rest;
};
ValidationResult<GeneratorSpend> parse_generator_spend(const veriz::Allocator& a, NodePtr entry);

#define ZARN_DECLARE_GENERATOR_RUNS(V)                                                                   \
  extern template ValidationResult<NodeSpendBundleConditions> run_block_generator_core<V>(               \
      veriz::Allocator&, std::span<const uint8_t>, BlockRefs, uint64_t, uint32_t);                      \
  extern template ValidationResult<NodeSpendBundleConditions> run_block_generator2_core<V>(              \
      veriz::Allocator&, std::span<const uint8_t>, BlockRefs, uint64_t, uint32_t);
ZARN_DECLARE_GENERATOR_RUNS(NoOpVisitor)
ZARN_DECLARE_GENERATOR_RUNS(EligibilityVisitor)
#undef ZARN_DECLARE_GENERATOR_RUNS

}  // namespace zarn::consensus
