#include "zarn/protocol/program.h"

#include "veriz/serde.h"

namespace zarn {

ParseResult<uint64_t> measure_program(std::span<const uint8_t> rest) noexcept {
  auto n = veriz::measure_serialized_length(rest);
  if (!n.ok() || *n > rest.size()) return Err(StreamableError(StreamableError::Kind::UnexpectedEndOfBuffer));
  return *n;
}

ParseResult<Program> program_from_bytes_exact(std::vector<uint8_t> bytes) {
  ZARN_TRY(n, measure_program(bytes));
  if (n != bytes.size()) return Err(StreamableError(StreamableError::Kind::InvalidKespSerialization));
  return Program{Bytes(std::move(bytes))};
}

}  // namespace zarn
