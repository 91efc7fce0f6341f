// PublicKey: a point of G1 in blst's projective form, with its 48-byte zcash compressed encoding,
// the decoding checks in their fixed order, and unhardened child derivation.
#pragma once

#include <blst.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zarn/bls/error.h"
#include "zarn/platform/result.h"
#include "zarn/platform/sha256.h"

namespace zarn::bls {

class PublicKey {
 public:
  static constexpr size_t kSize = 48;
  using Bytes = std::array<uint8_t, kSize>;

  // The identity (all coordinates zero).
  PublicKey() noexcept : p_{} {}
  explicit PublicKey(const blst_p1& point) noexcept : p_(point) {}

  static PublicKey generator() noexcept { return PublicKey(*blst_p1_generator()); }

  // Decodes 48 bytes. Checks, first failure wins: first byte 0xc0 or above is the identity only
  // as exactly c0 00..00 (G1NotCanonical otherwise); first byte below 0x80 is
  // G1InfinityInvalidBits; bytes 1..47 all zero is G1InfinityNotZero; blst's decompression status
  // (InvalidPublicKey(code)); a point outside G1 is InvalidPublicKey(BLST_POINT_NOT_ON_CURVE).
  static Result<PublicKey, BlsError> from_bytes(std::span<const uint8_t, kSize> bytes) noexcept;
  // The same checks without the subgroup test: any point of the curve is accepted.
  static Result<PublicKey, BlsError> from_bytes_unchecked(std::span<const uint8_t, kSize> bytes) noexcept;

  // The canonical 48 bytes (compressed on every call).
  Bytes to_bytes() const noexcept;
  void to_bytes(uint8_t out[kSize]) const noexcept { blst_p1_compress(out, &p_); }
  // Appends the 48 bytes: the wire form.
  void stream(std::vector<uint8_t>& out) const;
  // Feeds the 48 bytes to a SHA-256 state: the content-hash input.
  void update_digest(Sha256& state) const noexcept;
  // SHA-256 of the 48 bytes.
  Digest32 get_hash() const noexcept;

  // True for the identity and for points of the prime-order subgroup.
  bool is_valid() const noexcept { return blst_p1_in_g1(&p_); }
  bool is_identity() const noexcept { return blst_p1_is_inf(&p_); }

  // Group-element equality, whatever the projective coordinates.
  friend bool operator==(const PublicKey& a, const PublicKey& b) noexcept { return blst_p1_is_equal(&a.p_, &b.p_); }

  // Point addition (add-or-double: correct for equal points and the identity).
  void add_assign(const PublicKey& other) noexcept { blst_p1_add_or_double(&p_, &p_, &other.p_); }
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

  // The bare hex form: 96 lowercase digits.
  std::string format_hex() const;
  // The JSON form: "0x" and the 96 digits.
  std::string to_hex_json() const;
  // The text branch of the JSON reader: decode_bls_hex_text naming "PublicKey", then from_bytes.
  // The error is the ValueError message (a JSON text message, or "BLS Error " + the Debug form).
  static Result<PublicKey, std::string> from_json_text(std::string_view text);

  const blst_p1& point() const noexcept { return p_; }
  blst_p1_affine to_affine() const noexcept {
    blst_p1_affine a;
    blst_p1_to_affine(&a, &p_);
    return a;
  }

 private:
  blst_p1 p_;
};

}  // namespace zarn::bls
