/*
 * Measures serialized programs and builds a Program from bytes that hold exactly one.
 */
#include "zarn/protocol/program.h"

#include "veriz/serde.h"

namespace zarn {

uint64_t program_length(std::span<const uint8_t> rest) noexcept {
  const uint64_t n = veriz::try_measure_serialized_length(rest);
  // A length beyond the input becomes 0, the failure value.
  return n <= rest.size() ? n : 0;
}

ParseResult<Program> program_from_bytes_exact(std::vector<uint8_t> bytes) {
  ZARN_TRY(n, measure_program(bytes));
  // Trailing bytes are refused, not dropped.
  if (n != bytes.size()) return Err(StreamableError(StreamableError::Kind::InvalidKespSerialization));
  return Program{Bytes(std::move(bytes))};
}

}  // namespace zarn
