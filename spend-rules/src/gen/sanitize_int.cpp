/*
 * Turns an atom into an unsigned integer, read as big-endian two's complement in shortest form.
 * sanitize_uint reports negative and oversized values as results of their own kind, and
 * parse_amount folds these into an error.
 */
#include "zarn/consensus/gen/sanitize_int.h"

namespace zarn::consensus {

ValidationResult<SanitizedUint> sanitize_uint(const Allocator& a, NodePtr node, uint32_t max_bytes, ErrorCode code) {
  if (max_bytes > 8) veriz::fatal("sanitize_uint: at most 8 value bytes");
  if (veriz::is_pair(node)) return validation_err(node, code);
  const std::span<const uint8_t> buf = a.atom(node);
  if (buf.empty()) return SanitizedUint::ok(0);
  if (buf[0] & 0x80) return SanitizedUint{SanitizedUint::Kind::NegativeOverflow, 0};
  const bool leading_zero = buf[0] == 0;
  // A leading zero may only shield a set top bit: 00 80 is 128, while 00 and 00 7f are refused.
  if (leading_zero && (buf.size() == 1 || (buf[1] & 0x80) == 0)) return validation_err(node, code);
  if (buf.size() > size_t(max_bytes) + (leading_zero ? 1 : 0)) {
    return SanitizedUint{SanitizedUint::Kind::PositiveOverflow, 0};
  }
  uint64_t v = 0;
  for (uint8_t b : buf) v = (v << 8) | b;
  return SanitizedUint::ok(v);
}

ValidationResult<uint64_t> parse_amount(const Allocator& a, NodePtr node, ErrorCode code) {
  ZARN_TRY(r, sanitize_uint(a, node, 8, code));
  if (r.kind != SanitizedUint::Kind::Ok) return validation_err(node, code);
  return r.value;
}

}  // namespace zarn::consensus
