// The Lamport steps of hardened derivation (EIP-2333 steps 1 to 5). blst 0.3.10 keeps its own copy
// of them private and pairs it with a newer KeyGen, so they are written here on HKDF-SHA256.
#include <cstring>

#include "zarn/bls/hkdf.h"
#include "zarn/bls/secret_key.h"
#include "zarn/bls/wipe.h"

namespace zarn::bls {

void derive_lamport_sk(std::span<const uint8_t, 32> ikm, std::span<const uint8_t, 4> salt,
                       std::span<uint8_t, kLamportSize> out) noexcept {
  SecretBytes<32> prk;
  hkdf_sha256_extract(salt, ikm, prk.data());
  hkdf_sha256_expand(prk.span(), {}, out);  // 8160 is exactly HKDF-SHA256's maximum
}

namespace {

// derive_lamport_sk of two keys with one salt, ikm0's into out0 and ikm1's into out1: the two are
// independent, so their expansions are hashed together.
void derive_lamport_sk_pair(std::span<const uint8_t, 32> ikm0, std::span<const uint8_t, 32> ikm1,
                            std::span<const uint8_t, 4> salt, std::span<uint8_t, kLamportSize> out0,
                            std::span<uint8_t, kLamportSize> out1) noexcept {
  SecretBytes<32> prk0, prk1;
  hkdf_sha256_extract(salt, ikm0, prk0.data());
  hkdf_sha256_extract(salt, ikm1, prk1.data());
  hkdf_sha256_expand2(prk0.span(), prk1.span(), {}, out0, out1);  // 8160 is exactly HKDF-SHA256's maximum
}

// SHA-256 of each 32-byte chunk of `data`, in place, two chunks at a time: a 32-byte message is one
// padded block, and two independent blocks compress together.
void hash_chunks_in_place(std::span<uint8_t> data) noexcept {
  uint8_t blocks[2][64] = {};
  for (auto& b : blocks) {
    b[32] = 0x80;
    b[62] = 0x01;  // 256 bits
  }
  uint32_t h[2][8];
  for (size_t at = 0; at < data.size(); at += 64) {
    std::memcpy(blocks[0], data.data() + at, 32);
    std::memcpy(blocks[1], data.data() + at + 32, 32);
    std::memcpy(h[0], zarn::detail::kSha256Init, 32);
    std::memcpy(h[1], zarn::detail::kSha256Init, 32);
    zarn::detail::sha256_compress2(h[0], blocks[0], h[1], blocks[1], 1);
    zarn::detail::sha256_state_bytes(h[0], data.data() + at);
    zarn::detail::sha256_state_bytes(h[1], data.data() + at + 32);
  }
  secure_wipe(blocks, sizeof blocks);
  secure_wipe(h, sizeof h);
}

}  // namespace

SecretBytes<32> lamport_public_key_digest(std::span<const uint8_t, 32> parent, uint32_t index) noexcept {
  const uint8_t salt[4] = {uint8_t(index >> 24), uint8_t(index >> 16), uint8_t(index >> 8), uint8_t(index)};
  SecretBytes<32> flipped;
  for (size_t i = 0; i < 32; ++i) flipped[i] = uint8_t(~parent[i]);

  // Both Lamport secrets side by side, so that step 5 hashes one run of 16320 bytes.
  SecretBytes<2 * kLamportSize> lamport;
  derive_lamport_sk_pair(parent, flipped.span(), salt,
                         std::span<uint8_t, kLamportSize>(lamport.data(), kLamportSize),
                         std::span<uint8_t, kLamportSize>(lamport.data() + kLamportSize, kLamportSize));
  static_assert(2 * kLamportSize % 64 == 0);
  hash_chunks_in_place(lamport.span());
  SecretBytes<32> digest;
  sha256(lamport.data(), lamport.size(), digest.data());
  return digest;
}

}  // namespace zarn::bls
