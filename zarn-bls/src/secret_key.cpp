/*
 * Reads, writes and derives secret keys, held as blst scalars whose outside form is 32 big-endian
 * bytes. Temporary copies of a key live either in SecretBytes, which wipes itself, or in a local
 * blst_scalar, which each method must wipe by hand on every path once the value has been copied
 * out.
 */
#include "zarn/bls/secret_key.h"

#include "blst_access.h"
#include "zarn/bls/text_forms.h"
#include "zarn/platform/hex.h"

namespace zarn::bls {

Result<SecretKey, BlsError> SecretKey::from_bytes(std::span<const uint8_t, kSize> bytes) noexcept {
  blst_scalar s;
  blst_scalar_from_bendian(&s, bytes.data());
  bool zero = true;
  for (uint8_t b : bytes) zero &= b == 0;
  // Zero skips the range check and is accepted; other values must be below the group order.
  if (!zero && !blst_scalar_fr_check(&s)) {
    // The rejected input is still secret, so it is wiped on this path too.
    wipe_key_scalar(&s, sizeof s);
    return Err(BlsError{BlsErrorKind::SecretKeyGroupOrder});
  }
  SecretKey key = from_raw<SecretKey>(s);
  wipe_key_scalar(&s, sizeof s);
  return key;
}

SecretKey SecretKey::from_seed(std::span<const uint8_t> seed) {
  if (seed.size() < kMinSeedSize) zarn::panic("assertion failed: seed.len() >= 32");
  blst_scalar s;
  blst_keygen_v3(&s, seed.data(), seed.size(), nullptr, 0);
  // blst reduces mod r, so the range check cannot fail; a zero key is accepted like any other.
  bool in_range = blst_scalar_fr_check(&s);
  SecretKey key = from_raw<SecretKey>(s);
  wipe_key_scalar(&s, sizeof s);
  // Tested only after the wipe, so the scalar is cleared whichever way this goes.
  if (!in_range) zarn::panic("from_seed");
  return key;
}

SecretBytes<SecretKey::kSize> SecretKey::to_bytes() const noexcept {
  SecretBytes<kSize> out;
  blst_bendian_from_scalar(out.data(), &raw(*this));
  return out;
}

// Gives 66 characters, "0x" and 64 digits, with no terminating zero; read it by its size.
SecretBytes<2 + 2 * SecretKey::kSize> SecretKey::to_hex_json() const noexcept {
  SecretBytes<kSize> bytes = to_bytes();
  SecretBytes<2 + 2 * kSize> text;
  text[0] = '0';
  text[1] = 'x';
  hex_write_at(reinterpret_cast<char*>(text.data() + 2), bytes.span());
  return text;
}

Result<SecretKey, std::string> SecretKey::from_json_text(std::string_view text) {
  // Wipes itself on each return below, including the failures.
  SecretBytes<kSize> bytes;
  auto decoded = decode_bls_hex_text(text, bytes.span(), "PrivateKey");
  if (!decoded) return Err(decoded.error().message());
  auto key = from_bytes(bytes.span());
  if (!key) return Err(key.error().value_error_text());
  return *key;
}

void SecretKey::update_digest(Sha256& state) const noexcept {
  SecretBytes<kSize> bytes = to_bytes();
  state.update(bytes.span());
}

void SecretKey::to_bytes(uint8_t out[kSize]) const noexcept { blst_bendian_from_scalar(out, &raw(*this)); }

PublicKey SecretKey::public_key() const noexcept {
  PublicKey pk;
  blst_sk_to_pk_in_g1(&raw(pk), &raw(*this));
  return pk;
}

// The Lamport digest is computed from the secret bytes, so unlike derive_unhardened this has no
// counterpart on PublicKey.
SecretKey SecretKey::derive_hardened(uint32_t index) const noexcept {
  SecretBytes<kSize> parent = to_bytes();
  SecretBytes<32> seed = lamport_public_key_digest(parent.span(), index);
  return from_seed(seed.span());  // 32 bytes: cannot panic
}

SecretKey SecretKey::derive_unhardened(uint32_t index) const {
  uint8_t input[PublicKey::kSize + 4];
  public_key().to_bytes(input);
  // The index is big-endian, so 1 is stored as 00 00 00 01. This layout must match
  // PublicKey::derive_unhardened, or the child secret would no longer belong to the child public
  // key.
  input[48] = uint8_t(index >> 24);
  input[49] = uint8_t(index >> 16);
  input[50] = uint8_t(index >> 8);
  input[51] = uint8_t(index);
  Digest32 digest = sha256(input);
  blst_scalar n;
  // blst reduces the digest mod r here and reports failure when the result is zero.
  if (!blst_scalar_from_be_bytes(&n, digest.data(), digest.size())) zarn::panic("assertion failed: success");
  blst_scalar sum;
  // Adds mod r, so the child's public key is this public key plus n times the generator. The
  // result is false when the sum is zero.
  bool nonzero = blst_sk_add_n_check(&sum, &raw(*this), &n);
  SecretKey child = from_raw<SecretKey>(sum);
  wipe_key_scalar(&sum, sizeof sum);
  if (!nonzero) zarn::panic("assertion failed: success");
  return child;
}

// Collects the differences of all bytes with no early exit, so the time does not show where two
// keys first differ.
bool operator==(const SecretKey& a, const SecretKey& b) noexcept {
  uint8_t diff = 0;
  for (size_t i = 0; i < SecretKey::kSize; ++i) diff |= a.s_[i] ^ b.s_[i];
  return diff == 0;
}

}  // namespace zarn::bls
