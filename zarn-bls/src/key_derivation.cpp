// The Lamport steps of hardened derivation (EIP-2333 steps 1 to 5). blst 0.3.10 keeps its own copy
// of them private and pairs it with a newer KeyGen, so they are written here on HKDF-SHA256.
#include <cstring>

#include "zarn/bls/hkdf.h"
#include "zarn/bls/secret_key.h"

namespace zarn::bls {

void derive_lamport_sk(std::span<const uint8_t, 32> ikm, std::span<const uint8_t, 4> salt,
                       std::span<uint8_t, kLamportSize> out) noexcept {
  SecretBytes<32> prk;
  hkdf_sha256_extract(salt, ikm, prk.data());
  hkdf_sha256_expand(prk.span(), {}, out);  // 8160 is exactly HKDF-SHA256's maximum
}

SecretBytes<32> lamport_public_key_digest(std::span<const uint8_t, 32> parent, uint32_t index) noexcept {
  const uint8_t salt[4] = {uint8_t(index >> 24), uint8_t(index >> 16), uint8_t(index >> 8), uint8_t(index)};
  SecretBytes<32> flipped;
  for (size_t i = 0; i < 32; ++i) flipped[i] = uint8_t(~parent[i]);

  // Both Lamport secrets side by side, so that step 5 hashes one run of 16320 bytes.
  SecretBytes<2 * kLamportSize> lamport;
  derive_lamport_sk(parent, salt, std::span<uint8_t, kLamportSize>(lamport.data(), kLamportSize));
  derive_lamport_sk(flipped.span(), salt,
                    std::span<uint8_t, kLamportSize>(lamport.data() + kLamportSize, kLamportSize));
  for (size_t at = 0; at < 2 * kLamportSize; at += 32) {
    sha256(lamport.data() + at, 32, lamport.data() + at);
  }
  SecretBytes<32> digest;
  sha256(lamport.data(), lamport.size(), digest.data());
  return digest;
}

}  // namespace zarn::bls
