// One block generator form on arbitrary input. The first byte is a control byte: bits 0 to 3 pick
// flags (back-references, mempool mode, softfork conditions, extra signature arguments), bit 4
// the eligibility visitor, bits 5 and 6 the budget beyond the byte cost, and bit 7 passes the
// bytes after the generator's first serialized value as one block reference. The rest is the
// generator. Every run must end in a result that passes the common checks or in a known error.
// SPEND_FUZZ_FORM selects the form (1 or 2).
#include <cstdint>
#include <span>

#include "spend_rules_common.h"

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
  const auto in = generator_input(data, size);
  if (!in) return 0;
  if (in->control & 0x10) {
    run<EligibilityVisitor>(in->program, in->refs, in->max_cost, in->flags, true);
  } else {
    run<NoOpVisitor>(in->program, in->refs, in->max_cost, in->flags, false);
  }
  return 0;
}
