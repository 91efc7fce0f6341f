// SecretKey: a scalar 0 <= k < r in blst's form, its 32-byte big-endian encoding, key generation
// from a seed, and hardened and unhardened child derivation.
//
// Secret handling: the scalar is wiped whenever a SecretKey is dropped, and so is every temporary
// copy made here (scratch scalars, byte forms, derivation buffers). There is deliberately no text
// form that prints the scalar by accident (no format_hex, no stream operator): the explicit export
// forms are to_bytes() and to_hex_json(), both returned in self-wiping buffers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "zarn/bls/error.h"
#include "zarn/bls/public_key.h"
#include "zarn/bls/wipe.h"
#include "zarn/platform/panic.h"
#include "zarn/platform/result.h"
#include "zarn/platform/sha256.h"

namespace zarn::bls {

// The group order r, big-endian.
inline constexpr uint8_t kGroupOrder[32] = {0x73, 0xed, 0xa7, 0x53, 0x29, 0x9d, 0x7d, 0x48, 0x33, 0x39, 0xd8,
                                            0x08, 0x09, 0xa1, 0xd8, 0x05, 0x53, 0xbd, 0xa4, 0x02, 0xff, 0xfe,
                                            0x5b, 0xfe, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x01};

class SecretKey {
 public:
  static constexpr size_t kSize = 32;
  static constexpr size_t kMinSeedSize = 32;

  // The zero key (valid: it signs to the identity).
  SecretKey() noexcept : s_{} {}
  SecretKey(const SecretKey&) noexcept = default;
  SecretKey& operator=(const SecretKey&) noexcept = default;
  ~SecretKey() { wipe_key_scalar(&s_, sizeof s_); }

  // Accepts exactly 0..r-1 big-endian; anything else is SecretKeyGroupOrder.
  static Result<SecretKey, BlsError> from_bytes(std::span<const uint8_t, kSize> bytes) noexcept;

  // Key generation (blst's version-3 KeyGen, no key information): HKDF-SHA256 with the raw salt
  // "BLS-SIG-KEYGEN-SALT-" over seed || 0x00, 48 bytes reduced mod r, one pass. The whole seed is
  // used. Precondition: seed.size() >= kMinSeedSize; a shorter seed throws
  // zarn::Panic("assertion failed: seed.len() >= 32") rather than reaching blst, which would
  // return the zero key.
  static SecretKey from_seed(std::span<const uint8_t> seed);

  // The 32 bytes big-endian, in a buffer that wipes itself.
  SecretBytes<kSize> to_bytes() const noexcept;
  void to_bytes(uint8_t out[kSize]) const noexcept;
  // The JSON form, "0x" and 64 lowercase hex digits, in a buffer that wipes itself (text()).
  SecretBytes<2 + 2 * kSize> to_hex_json() const noexcept;
  // The text branch of the JSON reader: decode_bls_hex_text naming "PrivateKey" into a wiped
  // buffer, then from_bytes; the error is the ValueError message.
  static Result<SecretKey, std::string> from_json_text(std::string_view text);
  // Feeds the 32 bytes to a SHA-256 state (the content hash of the key).
  void update_digest(Sha256& state) const noexcept;

  // k times the G1 generator (the identity for k = 0).
  PublicKey public_key() const noexcept;

  // The hardened child: the EIP-2333 Lamport public key of this key and index, compressed with
  // SHA-256 to a 32-byte seed, then from_seed.
  SecretKey derive_hardened(uint32_t index) const noexcept;
  // The unhardened child: (k + n) mod r, n = SHA-256(public key bytes || index big-endian) mod r.
  // Throws zarn::Panic("assertion failed: success") if n or the sum is zero (probability about 2^-255).
  SecretKey derive_unhardened(uint32_t index) const;

  // Constant-time scalar equality.
  friend bool operator==(const SecretKey& a, const SecretKey& b) noexcept;

 private:
  friend struct BlstAccess;
  // blst_scalar: the 32 bytes little-endian, as blst holds them (src/blst_access.h is blst's view).
  uint8_t s_[kSize];
};

// The EIP-2333 Lamport secret: HKDF-SHA256 with `salt` over `ikm` (nothing appended), expanded
// with empty info to 8160 bytes (255 chunks of 32).
inline constexpr size_t kLamportSize = 8160;
void derive_lamport_sk(std::span<const uint8_t, 32> ikm, std::span<const uint8_t, 4> salt,
                       std::span<uint8_t, kLamportSize> out) noexcept;

// Steps 1 to 5 of EIP-2333's parent-to-child derivation: the SHA-256 compression of the Lamport
// public key of `parent` (32 bytes big-endian) and `index`. derive_hardened feeds it to from_seed.
SecretBytes<32> lamport_public_key_digest(std::span<const uint8_t, 32> parent, uint32_t index) noexcept;

}  // namespace zarn::bls
