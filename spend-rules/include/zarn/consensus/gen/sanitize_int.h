// Readers of the unsigned integer arguments of conditions.
#pragma once

#include <cstdint>

#include "zarn/consensus/validation_error.h"

namespace zarn::consensus {

struct SanitizedUint {
  enum class Kind : uint8_t { Ok, PositiveOverflow, NegativeOverflow };
  Kind kind = Kind::Ok;
  uint64_t value = 0;  // Ok only

  static SanitizedUint ok(uint64_t v) { return {Kind::Ok, v}; }
  bool operator==(const SanitizedUint&) const = default;
};

// Reads an atom as an unsigned number of at most `max_bytes` (<= 8) value bytes. A pair, or a
// redundant leading zero byte, fails with (node, code). A value with the sign bit set is
// NegativeOverflow; a longer value is PositiveOverflow (one extra leading 0x00 is allowed when it
// keeps the value positive). The empty atom is 0.
ValidationResult<SanitizedUint> sanitize_uint(const Allocator& a, NodePtr node, uint32_t max_bytes, ErrorCode code);

// sanitize_uint with 8 value bytes, where either overflow also fails with (node, code).
ValidationResult<uint64_t> parse_amount(const Allocator& a, NodePtr node, ErrorCode code);

}  // namespace zarn::consensus
