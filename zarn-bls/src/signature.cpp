/*
 * Wraps blst's G2 point functions behind Signature. The two byte readers share one decoder and
 * differ only in the flag they pass. Hashing a message yields the same type, so hashed points and
 * signatures can be added, compared and compressed alike.
 */
#include "zarn/bls/signature.h"

#include "blst_access.h"
#include "decompress.h"

namespace zarn::bls {

Signature Signature::generator() noexcept { return from_raw<Signature>(*blst_p2_generator()); }

Result<Signature, BlsError> Signature::from_bytes(std::span<const uint8_t, kSize> bytes) noexcept {
  return decompress<Signature>(bytes, true);
}

Result<Signature, BlsError> Signature::from_bytes_unchecked(std::span<const uint8_t, kSize> bytes) noexcept {
  return decompress<Signature>(bytes, false);
}

void Signature::to_bytes(uint8_t out[kSize]) const noexcept { blst_p2_compress(out, &raw(*this)); }

bool Signature::is_valid() const noexcept { return blst_p2_in_g2(&raw(*this)); }

bool Signature::is_identity() const noexcept { return blst_p2_is_inf(&raw(*this)); }

bool operator==(const Signature& a, const Signature& b) noexcept { return blst_p2_is_equal(&raw(a), &raw(b)); }

void Signature::add_assign(const Signature& other) noexcept {
  // Handles equal inputs as well as distinct ones, so s.add_assign(s) doubles s; the output may be
  // the same point as an input.
  blst_p2_add_or_double(&raw(*this), &raw(*this), &raw(other));
}

Signature hash_to_g2(std::span<const uint8_t> message, std::span<const uint8_t> dst) noexcept {
  Signature out;
  // The last two arguments pass no augmentation: a caller that needs a key prefix must put it into
  // the message.
  blst_hash_to_g2(&raw(out), message.data(), message.size(), dst.data(), dst.size(), nullptr, 0);
  return out;
}

Signature hash_message_to_g2(std::span<const uint8_t> message) noexcept {
  return hash_to_g2(message, std::span<const uint8_t>(aug_scheme_dst(), kAugSchemeDstSize));
}

}  // namespace zarn::bls
