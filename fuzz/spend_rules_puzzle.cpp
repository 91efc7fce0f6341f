// One puzzle run on arbitrary input. The first byte is a control byte: bits 0 to 3 pick flags as
// for the generator harnesses, bits 4 and 5 the cost limit (never 0, which would mean no limit),
// bits 6 and 7 the coin amount. Then the puzzle's serialized form, and the solution's after it.
// A success must make one spend whose coin id is that of (parent, tree hash of the puzzle,
// amount); a parent id of the wrong length must panic exactly when the puzzle itself runs.
#include <cstdint>
#include <span>

#include "kesp_utils/tree_hash.h"
#include "spend_rules_common.h"
#include "veriz/serde.h"
#include "zarn/consensus/coin_id.h"
#include "zarn/platform/panic.h"

namespace {

using namespace spend_fuzz;

constexpr uint64_t kCostLimits[4] = {1, 100'000, 3'000'000, 30'000'000};
constexpr uint64_t kAmounts[4] = {0, 1, 1'000'001, UINT64_MAX};

// The tree hash of the puzzle as read by the run's own reader, in an arena of its own.
zarn::Digest32 puzzle_hash(std::span<const uint8_t> puzzle, uint32_t flags) {
  veriz::Allocator a;
  auto n = (flags & ALLOW_BACKREFS) ? veriz::deserialize_node_backrefs(a, puzzle) : veriz::deserialize_node(a, puzzle);
  require(n.ok(), "a puzzle that ran can be read");
  return kesp_utils::tree_hash_node(a, *n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t control = data[0];
  const std::span<const uint8_t> rest(data + 1, size - 1);
  const uint32_t flags = flags_from(control);
  const uint64_t max_cost = kCostLimits[(control >> 4) & 3];
  const uint64_t amount = kAmounts[control >> 6];

  std::span<const uint8_t> puzzle = rest;
  std::span<const uint8_t> solution;
  if (auto len = veriz::measure_serialized_length(rest); len.ok()) {
    puzzle = rest.first(static_cast<size_t>(*len));
    solution = rest.subspan(static_cast<size_t>(*len));
  }
  uint8_t parent[32];
  for (size_t i = 0; i < 32; ++i) parent[i] = static_cast<uint8_t>(i * 7 + 1);

  veriz::Allocator a = make_allocator(LIMIT_HEAP);
  auto r = run_and_parse_puzzle(a, puzzle, solution, parent, amount, max_cost, flags);
  if (r.ok()) {
    check_result(a, *r, max_cost, false, true);
    require(r->removal_amount == amount, "removal amount is the coin's");
    require(r->spends[0].coin_id == coin_id(parent, puzzle_hash(puzzle, flags), amount), "coin id of the puzzle");
  } else {
    check_error(a, r.error());
  }

  // The same run with a 31-byte parent id: it panics once the puzzle has run (machine failures
  // are all GeneratorRuntimeError or CostExceeded, condition failures never GeneratorRuntimeError),
  // and before that fails exactly as above.
  veriz::Allocator b = make_allocator(LIMIT_HEAP);
  try {
    auto s = run_and_parse_puzzle(b, puzzle, solution, std::span<const uint8_t>(parent, 31), amount, max_cost, flags);
    require(!r.ok() && !s.ok() && s.error() == r.error(), "a short parent id fails like the run");
  } catch (const zarn::Panic&) {
    require(r.ok() || r.error().code != ErrorCode::GeneratorRuntimeError, "a short parent id panics after the run");
  }
  return 0;
}
