// One block generator form on arbitrary input. The first byte is a control byte: bits 0 to 3 pick
// flags (back-references, mempool mode, softfork conditions, extra signature arguments), bit 4
// the eligibility visitor, bits 5 and 6 the budget beyond the byte cost, and bit 7 passes the
// bytes after the generator's first serialized value as one block reference. The rest is the
// generator. Every run must end in a result that passes the common checks or in a known error.
// SPEND_FUZZ_FORM selects the form (1 or 2).
#include <cstdint>
#include <span>
#include <vector>

#include "veriz/serde.h"
#include "zarn/consensus/gen/run_block_generator.h"

namespace spend_fuzz {
using namespace zarn::consensus;
uint32_t flags_from(uint8_t control);
uint64_t extra_budget(uint8_t two_bits);
void check_result(const veriz::Allocator& a, const NodeSpendBundleConditions& r, uint64_t max_cost,
                  bool whole_bundle, bool eligibility);
void check_error(const veriz::Allocator& a, const ValidationErr& e);
}  // namespace spend_fuzz

namespace {

using namespace spend_fuzz;

template <typename V>
void run(std::span<const uint8_t> program, BlockRefs refs, uint64_t max_cost, uint32_t flags, bool eligibility) {
  veriz::Allocator a = make_allocator(flags);
#if SPEND_FUZZ_FORM == 1
  auto r = run_block_generator_core<V>(a, program, refs, max_cost, flags);
#else
  auto r = run_block_generator2_core<V>(a, program, refs, max_cost, flags);
#endif
  if (r.ok()) {
    check_result(a, *r, max_cost, true, eligibility);
  } else {
    check_error(a, r.error());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t control = data[0];
  const std::span<const uint8_t> program(data + 1, size - 1);
  const uint32_t flags = flags_from(control);
  const uint64_t max_cost = program.size() * kGeneratorByteCost + extra_budget(control >> 5);

  std::vector<std::span<const uint8_t>> refs;
  if (control & 0x80) {
    if (auto len = veriz::measure_serialized_length(program); len.ok() && *len < program.size()) {
      refs.push_back(program.subspan(static_cast<size_t>(*len)));
    }
  }
  if (control & 0x10) {
    run<EligibilityVisitor>(program, refs, max_cost, flags, true);
  } else {
    run<NoOpVisitor>(program, refs, max_cost, flags, false);
  }
  return 0;
}
