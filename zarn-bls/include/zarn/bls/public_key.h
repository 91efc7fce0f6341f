// PublicKey: a point of G1 in blst's projective form, with its 48-byte zcash compressed encoding,
// the decoding checks in their fixed order, and unhardened child derivation.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "zarn/bls/compressed_point.h"
#include "zarn/bls/error.h"
#include "zarn/platform/result.h"
#include "zarn/platform/sha256.h"

namespace zarn::bls {

class PublicKey : public CompressedPoint<PublicKey, 48> {
 public:
  static constexpr std::string_view kTypeName = "PublicKey";

  // The identity (all coordinates zero).
  PublicKey() noexcept : p_{} {}

  static PublicKey generator() noexcept;

  // Decodes 48 bytes. Checks, first failure wins: first byte 0xc0 or above is the identity only
  // as exactly c0 00..00 (G1NotCanonical otherwise); first byte below 0x80 is
  // G1InfinityInvalidBits; bytes 1..47 all zero is G1InfinityNotZero; blst's decompression status
  // (InvalidPublicKey(code)); a point outside G1 is InvalidPublicKey(PointNotOnCurve).
  static Result<PublicKey, BlsError> from_bytes(std::span<const uint8_t, kSize> bytes) noexcept;
  // The same checks without the subgroup test: any point of the curve is accepted.
  static Result<PublicKey, BlsError> from_bytes_unchecked(std::span<const uint8_t, kSize> bytes) noexcept;

  using CompressedPoint::to_bytes;
  void to_bytes(uint8_t out[kSize]) const noexcept;

  // True for the identity and for points of the prime-order subgroup.
  bool is_valid() const noexcept;
  bool is_identity() const noexcept;

  // Group-element equality, whatever the projective coordinates.
  friend bool operator==(const PublicKey& a, const PublicKey& b) noexcept;

  // Point addition (add-or-double: correct for equal points and the identity).
  void add_assign(const PublicKey& other) noexcept;
  friend PublicKey operator+(const PublicKey& a, const PublicKey& b) noexcept {
    PublicKey r = a;
    r.add_assign(b);
    return r;
  }

  // The unhardened child: this + n * G1, n = SHA-256(bytes || index as 4 bytes big-endian) read as a
  // 256-bit big-endian number (unreduced).
  PublicKey derive_unhardened(uint32_t index) const noexcept;
  // The first four bytes of SHA-256 of the 48 bytes, big-endian.
  uint32_t fingerprint() const noexcept;

 private:
  friend struct BlstAccess;
  // blst_p1 (three coordinates of six 64-bit limbs), held as its limbs so that callers need not
  // see blst's header; src/blst_access.h gives the package's sources blst's view of it.
  uint64_t p_[18];
};

}  // namespace zarn::bls
