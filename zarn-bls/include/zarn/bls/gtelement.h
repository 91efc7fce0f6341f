// GTElement: a pairing result, held as blst's in-memory Fp12 value. Its 576-byte form is that memory
// image (twelve Fp elements in Montgomery form, six little-endian 64-bit words each, in blst's
// coefficient order), copied in and out unchanged and never checked.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zarn/bls/public_key.h"
#include "zarn/bls/signature.h"
#include "zarn/bls/text_forms.h"
#include "zarn/platform/result.h"
#include "zarn/platform/sha256.h"

namespace zarn::bls {

static_assert(std::endian::native == std::endian::little, "the byte form assumes little-endian limbs");

class GTElement {
 public:
  static constexpr size_t kSize = 576;
  using Bytes = std::array<uint8_t, kSize>;

  // All 576 bytes zero (not the one; see one()).
  GTElement() noexcept : v_{} {}

  // The multiplicative identity.
  static GTElement one() noexcept;

  // e(g1, g2): the Miller loop on (g2, g1), then the final exponentiation. No subgroup test; either
  // point the identity gives one().
  static GTElement pairing(const PublicKey& g1, const Signature& g2) noexcept;

  // Any 576 bytes, taken unchanged.
  static GTElement from_bytes(std::span<const uint8_t, kSize> bytes) noexcept;
  Bytes to_bytes() const noexcept;
  void to_bytes(uint8_t out[kSize]) const noexcept;
  void stream(std::vector<uint8_t>& out) const;
  void update_digest(Sha256& state) const noexcept;
  Digest32 get_hash() const noexcept;

  GTElement mul(const GTElement& other) const noexcept;
  void mul_assign(const GTElement& other) noexcept;
  friend GTElement operator*(const GTElement& a, const GTElement& b) noexcept { return a.mul(b); }

  // All 576 bytes equal (blst's comparison, which has no early exit).
  friend bool operator==(const GTElement& a, const GTElement& b) noexcept;

  // 1152 lowercase hex digits; the JSON form is "0x" and the digits.
  std::string format_hex() const;
  std::string to_hex_json() const;
  // The JSON reader: "0x" is required (MissingPrefix), then even-length hex of either case
  // (InvalidHex), decoding to exactly 576 bytes (InvalidLength naming "GTElement").
  static Result<GTElement, JsonBytesError> from_hex_json_text(std::string_view text) noexcept;

 private:
  friend struct BlstAccess;
  // blst_fp12 (twelve Fp elements of six 64-bit limbs), held as its limbs: the byte form is this
  // memory image. src/blst_access.h is blst's view of it.
  uint64_t v_[72];
};

}  // namespace zarn::bls
