#include "zarn/bls/signature.h"

#include "zarn/bls/text_forms.h"

namespace zarn::bls {
namespace {

Result<Signature, BlsError> decode(std::span<const uint8_t, Signature::kSize> b, bool check_group) noexcept {
  blst_p2_affine a;
  BLST_ERROR status = blst_p2_uncompress(&a, b.data());
  if (status != BLST_SUCCESS) return Err(BlsError::invalid_signature(status));
  blst_p2 p;
  blst_p2_from_affine(&p, &a);
  if (check_group && !blst_p2_in_g2(&p)) return Err(BlsError::invalid_signature(BLST_POINT_NOT_ON_CURVE));
  return Signature(p);
}

}  // namespace

Result<Signature, BlsError> Signature::from_bytes(std::span<const uint8_t, kSize> bytes) noexcept {
  return decode(bytes, true);
}

Result<Signature, BlsError> Signature::from_bytes_unchecked(std::span<const uint8_t, kSize> bytes) noexcept {
  return decode(bytes, false);
}

Signature::Bytes Signature::to_bytes() const noexcept {
  Bytes out;
  blst_p2_compress(out.data(), &p_);
  return out;
}

void Signature::stream(std::vector<uint8_t>& out) const {
  Bytes b = to_bytes();
  out.insert(out.end(), b.begin(), b.end());
}

void Signature::update_digest(Sha256& state) const noexcept {
  Bytes b = to_bytes();
  state.update(b);
}

Digest32 Signature::get_hash() const noexcept {
  Bytes b = to_bytes();
  return sha256(b);
}

std::string Signature::format_hex() const {
  Bytes b = to_bytes();
  std::string s(2 * kSize, '\0');
  hex_write(b, s.data());
  return s;
}

std::string Signature::to_hex_json() const { return "0x" + format_hex(); }

Result<Signature, std::string> Signature::from_json_text(std::string_view text) {
  Bytes bytes;
  auto decoded = decode_bls_hex_text(text, bytes, "Signature");
  if (!decoded) return Err(decoded.error().message());
  auto sig = from_bytes(bytes);
  if (!sig) return Err(sig.error().value_error_text());
  return *sig;
}

Signature hash_to_g2(std::span<const uint8_t> message, std::span<const uint8_t> dst) noexcept {
  blst_p2 p;
  blst_hash_to_g2(&p, message.data(), message.size(), dst.data(), dst.size(), nullptr, 0);
  return Signature(p);
}

Signature hash_message_to_g2(std::span<const uint8_t> message) noexcept {
  return hash_to_g2(message, std::span<const uint8_t>(aug_scheme_dst(), kAugSchemeDstSize));
}

}  // namespace zarn::bls
