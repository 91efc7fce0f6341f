// The interpreter on arbitrary programs: the first byte picks the flags, the rest is a serialized
// program that runs against itself as environment under a small cost limit. A run must end with a
// value within the limit or an error; a "cost exceeded" must point at the max-cost atom.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "veriz/run_program.h"
#include "veriz/serde.h"
#include "veriz/zarn_dialect.h"

namespace {

constexpr uint64_t kMaxCost = 100'000;

void check(bool ok) {
  if (!ok) std::abort();
}

uint32_t flags_from(uint8_t b) {
  using veriz::KespFlags;
  uint32_t f = 0;
  if (b & 0x01) f |= KespFlags::NO_UNKNOWN_OPS;
  if (b & 0x02) f |= KespFlags::ENABLE_BLS_OPS;
  if (b & 0x04) f |= KespFlags::ENABLE_BLS_OPS_OUTSIDE_GUARD;
  if (b & 0x08) f |= KespFlags::ENABLE_SECP_OPS;
  if (b & 0x10) f |= KespFlags::ENABLE_FIXED_DIV;
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  veriz::Allocator a(1 << 24, 1 << 20, 1 << 20);
  auto program = veriz::node_from_bytes(a, std::span<const uint8_t>(data + 1, size - 1));
  if (!program.ok()) return 0;
  const veriz::ZarnDialect dialect(flags_from(data[0]));
  veriz::EvalResult r = veriz::run_program(a, dialect, *program, *program, kMaxCost);
  if (r.ok()) {
    check(r->cost <= kMaxCost);
  } else if (r.error().message == "cost exceeded") {
    const veriz::NodePtr n = r.error().node;
    check(veriz::is_atom(n) && a.number(n) == veriz::Number(static_cast<int64_t>(kMaxCost)));
  }
  return 0;
}
