/*
 * Converts between uint64_t and atoms holding big-endian two's-complement numbers, and words the
 * conversion errors. Reading reduces the atom to a magnitude of at most eight bytes; writing goes
 * through the allocator's new_number and wraps its errors.
 */
#include "veriz/convert.h"

#include <vector>

namespace veriz {

std::string KespConvError::display() const {
  switch (kind_) {
    case Kind::AllocatorError: return "allocator error " + eval_err_.debug();
    case Kind::ExpectedAtom: return "expected atom";
    case Kind::ExpectedCons: return "expected cons";
    case Kind::ExpectedNil: return "expected nil";
    case Kind::ExpectedOne: return "expected one";
    case Kind::ValidationFailed: return "validation failed";
    case Kind::Custom: return text_;
  }
  return text_;
}

ConvResult<uint64_t> KespConv<uint64_t>::from(const Allocator& a, NodePtr n) {
  if (is_pair(n)) return zarn::Err(KespConvError::expected_atom(n));
  auto bytes = a.atom(n);
  bool negative = !bytes.empty() && (bytes[0] & 0x80);
  // The magnitude, big-endian without leading zeros; for a negative value, the two's-complement
  // negation of the bytes.
  std::vector<uint8_t> mag(bytes.begin(), bytes.end());
  if (negative) {
    for (auto& b : mag) b = static_cast<uint8_t>(~b);
    // Adds one, carrying leftwards while bytes wrap to zero: 80 00 inverts to 7F FF and becomes 80
    // 00.
    for (size_t i = mag.size(); i-- > 0;) {
      if (++mag[i] != 0) break;
    }
  }
  size_t lead = 0;
  while (lead < mag.size() && mag[lead] == 0) ++lead;
  // Leading zeros do not count, so 00 followed by eight FF bytes still fits.
  if (mag.size() - lead > 8) return zarn::Err(KespConvError::custom("could not convert slice to array"));
  uint64_t m = 0;
  for (size_t i = lead; i < mag.size(); ++i) m = (m << 8) | mag[i];
  // Negative values wrap modulo 2^64: the atom FF has magnitude 1 and yields 0xFFFFFFFFFFFFFFFF.
  return negative ? uint64_t(0) - m : m;
}

ConvResult<NodePtr> KespConv<uint64_t>::to(const uint64_t& v, Allocator& a) {
  uint8_t be[8];
  for (int i = 0; i < 8; ++i) be[i] = static_cast<uint8_t>(v >> (56 - 8 * i));
  auto r = a.new_number(Number::from_unsigned_bytes(be));
  if (!r.ok()) return zarn::Err(KespConvError::from_eval_err(std::move(r).error()));
  return *r;
}

}  // namespace veriz
