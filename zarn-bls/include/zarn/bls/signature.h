// Signature: a point of G2 in blst's projective form, with its 96-byte zcash compressed encoding
// and decoding checks, and the hashing of messages to G2.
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

// The ciphersuite tag of the message-augmentation scheme. blst's pairing context keeps a pointer
// to its tag, so this lives in static storage.
inline constexpr char kAugSchemeDstText[] = "BLS_SIG_BLS12381G2_XMD:SHA-256_SSWU_RO_AUG_";
inline constexpr size_t kAugSchemeDstSize = sizeof(kAugSchemeDstText) - 1;
static_assert(kAugSchemeDstSize == 43);
inline const uint8_t* aug_scheme_dst() noexcept { return reinterpret_cast<const uint8_t*>(kAugSchemeDstText); }

class Signature {
 public:
  static constexpr size_t kSize = 96;
  using Bytes = std::array<uint8_t, kSize>;

  // The identity (all coordinates zero).
  Signature() noexcept : p_{} {}
  explicit Signature(const blst_p2& point) noexcept : p_(point) {}

  static Signature generator() noexcept { return Signature(*blst_p2_generator()); }

  // Decodes 96 bytes: blst's decompression status (InvalidSignature(code)), then a point outside
  // G2 is InvalidSignature(BLST_POINT_NOT_ON_CURVE). c0 00..00 is the identity.
  static Result<Signature, BlsError> from_bytes(std::span<const uint8_t, kSize> bytes) noexcept;
  // Decompression only: any point of the curve is accepted.
  static Result<Signature, BlsError> from_bytes_unchecked(std::span<const uint8_t, kSize> bytes) noexcept;

  Bytes to_bytes() const noexcept;
  void to_bytes(uint8_t out[kSize]) const noexcept { blst_p2_compress(out, &p_); }
  void stream(std::vector<uint8_t>& out) const;
  void update_digest(Sha256& state) const noexcept;
  Digest32 get_hash() const noexcept;

  // True for the identity and for points of the prime-order subgroup.
  bool is_valid() const noexcept { return blst_p2_in_g2(&p_); }
  bool is_identity() const noexcept { return blst_p2_is_inf(&p_); }

  friend bool operator==(const Signature& a, const Signature& b) noexcept { return blst_p2_is_equal(&a.p_, &b.p_); }

  // Point addition (add-or-double): the aggregation step.
  void add_assign(const Signature& other) noexcept { blst_p2_add_or_double(&p_, &p_, &other.p_); }
  friend Signature operator+(const Signature& a, const Signature& b) noexcept {
    Signature r = a;
    r.add_assign(b);
    return r;
  }

  // The bare hex form (192 lowercase digits) and the JSON form ("0x" and the digits).
  std::string format_hex() const;
  std::string to_hex_json() const;
  // The text branch of the JSON reader: decode_bls_hex_text naming "Signature", then from_bytes;
  // the error is the ValueError message.
  static Result<Signature, std::string> from_json_text(std::string_view text);

  const blst_p2& point() const noexcept { return p_; }
  blst_p2_affine to_affine() const noexcept {
    blst_p2_affine a;
    blst_p2_to_affine(&a, &p_);
    return a;
  }

 private:
  blst_p2 p_;
};

// Hash to G2 (RFC 9380, BLS12381G2_XMD:SHA-256_SSWU_RO_) under the augmented scheme's tag, with
// nothing put in front of the message. The result lies in G2.
Signature hash_message_to_g2(std::span<const uint8_t> message) noexcept;
// The same hash under any tag.
Signature hash_to_g2(std::span<const uint8_t> message, std::span<const uint8_t> dst) noexcept;

}  // namespace zarn::bls
