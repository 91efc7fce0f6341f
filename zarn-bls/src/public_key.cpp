#include "zarn/bls/public_key.h"

#include "zarn/bls/text_forms.h"

namespace zarn::bls {
namespace {

Result<PublicKey, BlsError> decode(std::span<const uint8_t, PublicKey::kSize> b, bool check_group) noexcept {
  bool rest_zero = true;
  for (size_t i = 1; i < PublicKey::kSize; ++i) rest_zero &= b[i] == 0;
  if (b[0] >= 0xc0) {
    if (b[0] == 0xc0 && rest_zero) return PublicKey();
    return Err(BlsError{BlsErrorKind::G1NotCanonical});
  }
  if (b[0] < 0x80) return Err(BlsError{BlsErrorKind::G1InfinityInvalidBits});
  if (rest_zero) return Err(BlsError{BlsErrorKind::G1InfinityNotZero});
  blst_p1_affine a;
  BLST_ERROR status = blst_p1_uncompress(&a, b.data());
  if (status != BLST_SUCCESS) return Err(BlsError::invalid_public_key(status));
  blst_p1 p;
  blst_p1_from_affine(&p, &a);
  if (check_group && !blst_p1_in_g1(&p)) return Err(BlsError::invalid_public_key(BLST_POINT_NOT_ON_CURVE));
  return PublicKey(p);
}

}  // namespace

Result<PublicKey, BlsError> PublicKey::from_bytes(std::span<const uint8_t, kSize> bytes) noexcept {
  return decode(bytes, true);
}

Result<PublicKey, BlsError> PublicKey::from_bytes_unchecked(std::span<const uint8_t, kSize> bytes) noexcept {
  return decode(bytes, false);
}

PublicKey::Bytes PublicKey::to_bytes() const noexcept {
  Bytes out;
  blst_p1_compress(out.data(), &p_);
  return out;
}

void PublicKey::stream(std::vector<uint8_t>& out) const {
  Bytes b = to_bytes();
  out.insert(out.end(), b.begin(), b.end());
}

void PublicKey::update_digest(Sha256& state) const noexcept {
  Bytes b = to_bytes();
  state.update(b);
}

Digest32 PublicKey::get_hash() const noexcept {
  Bytes b = to_bytes();
  return sha256(b);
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
  blst_p1 child;
  blst_p1_mult(&child, blst_p1_generator(), scalar_le, 256);
  blst_p1_add_or_double(&child, &child, &p_);
  return PublicKey(child);
}

uint32_t PublicKey::fingerprint() const noexcept {
  Digest32 d = get_hash();
  return uint32_t(d[0]) << 24 | uint32_t(d[1]) << 16 | uint32_t(d[2]) << 8 | uint32_t(d[3]);
}

std::string PublicKey::format_hex() const {
  Bytes b = to_bytes();
  std::string s(2 * kSize, '\0');
  hex_write(b, s.data());
  return s;
}

std::string PublicKey::to_hex_json() const { return "0x" + format_hex(); }

Result<PublicKey, std::string> PublicKey::from_json_text(std::string_view text) {
  Bytes bytes;
  auto decoded = decode_bls_hex_text(text, bytes, "PublicKey");
  if (!decoded) return Err(decoded.error().message());
  auto key = from_bytes(bytes);
  if (!key) return Err(key.error().value_error_text());
  return *key;
}

}  // namespace zarn::bls
