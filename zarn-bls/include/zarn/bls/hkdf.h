// HMAC-SHA256 (RFC 2104) and HKDF-SHA256 (RFC 5869) on the platform's SHA-256, the building blocks
// of hardened key derivation. Every state that has seen key material is wiped when dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "zarn/platform/sha256.h"

namespace zarn::bls {

// An HMAC-SHA256 computation keyed once; copying it forks the computation (HKDF-Expand keys one
// state and copies it for every output block).
class HmacSha256 {
 public:
  explicit HmacSha256(std::span<const uint8_t> key) noexcept;
  HmacSha256(const HmacSha256&) noexcept = default;
  HmacSha256& operator=(const HmacSha256&) noexcept = default;
  ~HmacSha256();

  void update(std::span<const uint8_t> data) noexcept { inner_.update(data); }
  // Writes the 32-byte tag. The object is spent afterwards.
  void finalize(uint8_t out[32]) noexcept;

 private:
  Sha256 inner_;  // keyed with key ^ ipad
  Sha256 outer_;  // keyed with key ^ opad
};

// The most output HKDF-SHA256 can expand to: 255 blocks of 32 bytes.
inline constexpr size_t kHkdfSha256MaxOutput = 255 * 32;

void hmac_sha256(std::span<const uint8_t> key, std::span<const uint8_t> data, uint8_t out[32]) noexcept;
// PRK = HMAC(salt, ikm); an empty salt stands for 32 zero bytes, as RFC 5869 says.
void hkdf_sha256_extract(std::span<const uint8_t> salt, std::span<const uint8_t> ikm, uint8_t prk[32]) noexcept;
// Fills `out` with T(1) || T(2) || ...; returns false, writing nothing, when out.size() exceeds
// kHkdfSha256MaxOutput.
bool hkdf_sha256_expand(std::span<const uint8_t, 32> prk, std::span<const uint8_t> info,
                        std::span<uint8_t> out) noexcept;
// Two expansions with one info, prk0 into out0 and prk1 into out1, their hashing interleaved: the
// same bytes as two hkdf_sha256_expand calls. Returns false, writing nothing, when the outputs
// differ in length or exceed kHkdfSha256MaxOutput.
bool hkdf_sha256_expand2(std::span<const uint8_t, 32> prk0, std::span<const uint8_t, 32> prk1,
                         std::span<const uint8_t> info, std::span<uint8_t> out0, std::span<uint8_t> out1) noexcept;

}  // namespace zarn::bls
