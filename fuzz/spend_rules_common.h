// What the spend-rule harnesses share (spend_rules_common.cpp): the control byte that picks flags
// and budget, and the checks every result must pass. A broken check aborts, which libFuzzer
// reports as a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "zarn/consensus/gen/run_block_generator.h"

namespace spend_fuzz {

using namespace zarn::consensus;

// Aborts with `what` on standard error unless `ok`.
void require(bool ok, const char* what);
// Control byte bits 0 to 3 as flags.
uint32_t flags_from(uint8_t control);
// The budget granted beyond the byte cost, for two bits of the control byte.
uint64_t extra_budget(uint8_t two_bits);

// A generator harness's input: the control byte, then the generator. Bits 5 and 6 of the control
// byte give the budget beyond the byte cost, and bit 7 passes the bytes after the generator's first
// serialized value as one block reference; bit 4 is the harness's own.
struct GeneratorInput {
  uint8_t control;
  std::span<const uint8_t> program;
  uint32_t flags;
  uint64_t max_cost;
  std::vector<std::span<const uint8_t>> refs;
};
// Nothing for an empty input.
std::optional<GeneratorInput> generator_input(const uint8_t* data, size_t size);

// The invariants of a successful run; `whole_bundle` is false for the puzzle run, which skips the
// bundle checks, and `eligibility` says whether the eligibility visitor ran.
void check_result(const veriz::Allocator& a, const NodeSpendBundleConditions& r, uint64_t max_cost,
                  bool whole_bundle, bool eligibility);
// A failure names a node of the arena (or nil) and one of the known codes.
void check_error(const veriz::Allocator& a, const ValidationErr& e);

}  // namespace spend_fuzz
