// Signature: a point of G2 in blst's projective form, with its 96-byte zcash compressed encoding
// and decoding checks, and the hashing of messages to G2.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "zarn/bls/compressed_point.h"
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

class Signature : public CompressedPoint<Signature, 96> {
 public:
  static constexpr std::string_view kTypeName = "Signature";

  // The identity (all coordinates zero).
  Signature() noexcept : p_{} {}

  static Signature generator() noexcept;

  // Decodes 96 bytes: blst's decompression status (InvalidSignature(code)), then a point outside
  // G2 is InvalidSignature(PointNotOnCurve). c0 00..00 is the identity.
  static Result<Signature, BlsError> from_bytes(std::span<const uint8_t, kSize> bytes) noexcept;
  // Decompression only: any point of the curve is accepted.
  static Result<Signature, BlsError> from_bytes_unchecked(std::span<const uint8_t, kSize> bytes) noexcept;

  using CompressedPoint::to_bytes;
  void to_bytes(uint8_t out[kSize]) const noexcept;

  // True for the identity and for points of the prime-order subgroup.
  bool is_valid() const noexcept;
  bool is_identity() const noexcept;

  friend bool operator==(const Signature& a, const Signature& b) noexcept;

  // Point addition (add-or-double): the aggregation step.
  void add_assign(const Signature& other) noexcept;
  friend Signature operator+(const Signature& a, const Signature& b) noexcept {
    Signature r = a;
    r.add_assign(b);
    return r;
  }

 private:
  friend struct BlstAccess;
  // blst_p2 (three coordinates of two six-limb halves each), held as its limbs; see PublicKey.
  uint64_t p_[36];
};

// Hash to G2 (RFC 9380, BLS12381G2_XMD:SHA-256_SSWU_RO_) under the augmented scheme's tag, with
// nothing put in front of the message. The result lies in G2.
Signature hash_message_to_g2(std::span<const uint8_t> message) noexcept;
// The same hash under any tag.
Signature hash_to_g2(std::span<const uint8_t> message, std::span<const uint8_t> dst) noexcept;

}  // namespace zarn::bls
