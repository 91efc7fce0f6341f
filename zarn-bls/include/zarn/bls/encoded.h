// Encoded<V>: a PublicKey or Signature held together with its canonical compressed bytes. Records
// hold their points this way: writing, hashing, comparing and the text forms use the bytes, so
// they never convert the point out of projective coordinates (a G2 compression costs as much as
// hashing a few hundred bytes). A value read from bytes keeps the bytes it was read from (the
// decoders accept only the canonical encoding); a value made from a point compresses it once.
#pragma once

#include <cstring>
#include <span>
#include <string>

#include "zarn/bls/error.h"
#include "zarn/bls/public_key.h"
#include "zarn/bls/signature.h"
#include "zarn/bls/text_forms.h"
#include "zarn/platform/hex.h"
#include "zarn/platform/result.h"

namespace zarn::bls {

template <typename V>
class Encoded {
 public:
  static constexpr size_t kSize = V::kSize;
  using Bytes = typename V::Bytes;

  // The identity.
  Encoded() noexcept : bytes_{0xc0} {}
  // Implicit, so that a point is assigned to a record field as it is.
  Encoded(const V& value) noexcept : value_(value), bytes_(value.to_bytes()) {}

  // V::from_bytes, keeping the bytes.
  static Result<Encoded, BlsError> from_bytes(std::span<const uint8_t, kSize> bytes) noexcept {
    auto r = V::from_bytes(bytes);
    if (!r.ok()) return Err(r.error());
    return Encoded(*r, bytes);
  }

  const V& value() const noexcept { return value_; }
  operator const V&() const noexcept { return value_; }
  const Bytes& bytes() const noexcept { return bytes_; }
  Bytes to_bytes() const noexcept { return bytes_; }

  // Canonical bytes name one point, so this is the points' equality.
  friend bool operator==(const Encoded& a, const Encoded& b) noexcept { return a.bytes_ == b.bytes_; }

  std::string format_hex() const {
    std::string s(2 * kSize, '\0');
    hex_write_at(s.data(), bytes_);
    return s;
  }
  std::string to_hex_json() const { return "0x" + format_hex(); }

 private:
  Encoded(const V& value, std::span<const uint8_t, kSize> bytes) noexcept : value_(value) {
    std::memcpy(bytes_.data(), bytes.data(), kSize);
  }

  V value_;
  Bytes bytes_;
};

using EncodedPublicKey = Encoded<PublicKey>;
using EncodedSignature = Encoded<Signature>;

}  // namespace zarn::bls
