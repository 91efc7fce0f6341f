// run_program: the machine's interpreter, an explicit stack machine that never recurses.
//
// An atom evaluates as a path into the environment; a pair (op . operands) is an application:
// (q . X) yields X unevaluated, ((X) . operands) applies the atom X to the raw operands, and any
// other atom op is applied to its operands evaluated last to first. The apply keyword (a P E)
// evaluates P in E; the softfork keyword runs a guarded program against an exactly declared cost
// with an extended operator set and discards what it allocated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "veriz/allocator.h"
#include "veriz/node.h"
#include "veriz/zarn_dialect.h"

namespace veriz {

// Entries the value and environment stacks may hold.
inline constexpr size_t kValueStackLimit = 20'000'000;
inline constexpr size_t kEnvStackLimit = 20'000'000;

// Costs of the interpreter's own steps (path lookups are costed by traverse_path).
inline constexpr uint64_t kQuoteCost = 20;
inline constexpr uint64_t kInnerListApplyCost = 90;  // ((X) . operands)
inline constexpr uint64_t kApplicationCost = 1;      // scheduling an ordinary application
inline constexpr uint64_t kApplyKeywordCost = 90;
inline constexpr uint64_t kSoftforkGuardCost = 140;

// Evaluates `program` in `env` within `max_cost` (0 means 2^64 - 1). On success returns the total
// cost and the value; on failure the arena keeps what was allocated up to the failure. The atom
// holding the effective max_cost is allocated first, and every "cost exceeded" that leaves the
// run points at it. The running cost is checked against the limit in force before each
// operation; equal passes.
EvalResult run_program(Allocator& a, const ZarnDialect& dialect, NodePtr program, NodePtr env, uint64_t max_cost);

// Points an error whose message is exactly "cost exceeded" at max_cost_node; any other error is
// left as it is.
void attach_max_cost_to_cost_errors(EvalErr& err, NodePtr max_cost_node) noexcept;

}  // namespace veriz
