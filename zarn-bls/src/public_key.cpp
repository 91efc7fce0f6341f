/*
 * Decodes, encodes, adds and derives public keys, which are G1 points held as blst structures.
 * Both from_bytes variants go through decode, which settles the flag bits and the identity itself
 * before blst decompresses the point.
 */
#include "zarn/bls/public_key.h"

#include "blst_access.h"
#include "decompress.h"

namespace zarn::bls {
namespace {

// The first byte's top bits are flags: 0x80 marks compression, 0x40 infinity. So 0xc0 and 47 zeros
// is the identity, 0xc1 or 0xe0 is G1NotCanonical, and 0x7f is G1InfinityInvalidBits. A first byte
// from 0x80 to 0xbf followed by 47 zeros is G1InfinityNotZero.
Result<PublicKey, BlsError> decode(std::span<const uint8_t, PublicKey::kSize> b, bool check_group) noexcept {
  bool rest_zero = true;
  for (size_t i = 1; i < PublicKey::kSize; ++i) rest_zero &= b[i] == 0;
  if (b[0] >= 0xc0) {
    if (b[0] == 0xc0 && rest_zero) return PublicKey();
    return Err(BlsError{BlsErrorKind::G1NotCanonical});
  }
  if (b[0] < 0x80) return Err(BlsError{BlsErrorKind::G1InfinityInvalidBits});
  if (rest_zero) return Err(BlsError{BlsErrorKind::G1InfinityNotZero});
  return decompress<PublicKey>(b, check_group);
}

}  // namespace

PublicKey PublicKey::generator() noexcept { return from_raw<PublicKey>(*blst_p1_generator()); }

Result<PublicKey, BlsError> PublicKey::from_bytes(std::span<const uint8_t, kSize> bytes) noexcept {
  return decode(bytes, true);
}

// Skips only the subgroup test; the flag checks and blst's decompression errors still apply.
Result<PublicKey, BlsError> PublicKey::from_bytes_unchecked(std::span<const uint8_t, kSize> bytes) noexcept {
  return decode(bytes, false);
}

void PublicKey::to_bytes(uint8_t out[kSize]) const noexcept { blst_p1_compress(out, &raw(*this)); }

bool PublicKey::is_valid() const noexcept { return blst_p1_in_g1(&raw(*this)); }

bool PublicKey::is_identity() const noexcept { return blst_p1_is_inf(&raw(*this)); }

bool operator==(const PublicKey& a, const PublicKey& b) noexcept { return blst_p1_is_equal(&raw(a), &raw(b)); }

void PublicKey::add_assign(const PublicKey& other) noexcept {
  blst_p1_add_or_double(&raw(*this), &raw(*this), &raw(other));
}

PublicKey PublicKey::derive_unhardened(uint32_t index) const noexcept {
  uint8_t input[kSize + 4];
  to_bytes(input);
  input[48] = uint8_t(index >> 24);
  input[49] = uint8_t(index >> 16);
  input[50] = uint8_t(index >> 8);
  input[51] = uint8_t(index);
  Digest32 digest = sha256(input);
  // blst takes the multiplier little-endian.
  uint8_t scalar_le[32];
  for (size_t i = 0; i < 32; ++i) scalar_le[i] = digest[31 - i];
  PublicKey child;
  // The digest is used unreduced, hence all 256 bits. The generator has order r, so the product
  // equals the one for the digest mod r that SecretKey::derive_unhardened adds.
  blst_p1_mult(&raw(child), blst_p1_generator(), scalar_le, 256);
  child.add_assign(*this);
  return child;
}

uint32_t PublicKey::fingerprint() const noexcept {
  Digest32 d = get_hash();
  // The first four hash bytes, big-endian: 12 34 56 78 gives 0x12345678.
  return uint32_t(d[0]) << 24 | uint32_t(d[1]) << 16 | uint32_t(d[2]) << 8 | uint32_t(d[3]);
}

}  // namespace zarn::bls
