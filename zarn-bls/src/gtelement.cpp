/*
 * Computes the pairing of a public key with a signature, multiplies such results, and converts
 * them to and from bytes and hex. The byte form is the memory of blst's Fp12 value itself, so
 * writing, hashing and reading work straight on v_ with no encoding step, and a change to that
 * layout would change the output of each of them.
 */
#include "zarn/bls/gtelement.h"

#include <cstring>

#include "blst_access.h"
#include "zarn/platform/hex.h"

namespace zarn::bls {

GTElement GTElement::pairing(const PublicKey& g1, const Signature& g2) noexcept {
  // An identity becomes the all-zero affine point, for which blst's Miller loop gives one. The
  // points are always passed: blst reads a null argument as the generator.
  blst_p1_affine p = affine(g1);
  blst_p2_affine q = affine(g2);
  blst_fp12 loop;
  // blst takes the G2 point first, the reverse of this method's parameters.
  blst_miller_loop(&loop, &q, &p);
  GTElement r;
  // Miller loop outputs for equal pairings may differ by a factor that this exponentiation
  // removes, so operator== is meaningful only after it.
  blst_final_exp(&raw(r), &loop);
  return r;
}

GTElement GTElement::one() noexcept { return from_raw<GTElement>(*blst_fp12_one()); }

GTElement GTElement::mul(const GTElement& other) const noexcept {
  GTElement r;
  blst_fp12_mul(&raw(r), &raw(*this), &raw(other));
  return r;
}

// blst allows the result to alias an operand, so no temporary is needed.
void GTElement::mul_assign(const GTElement& other) noexcept { blst_fp12_mul(&raw(*this), &raw(*this), &raw(other)); }

bool operator==(const GTElement& a, const GTElement& b) noexcept { return blst_fp12_is_equal(&raw(a), &raw(b)); }

GTElement GTElement::from_bytes(std::span<const uint8_t, kSize> bytes) noexcept {
  GTElement r;
  std::memcpy(&r.v_, bytes.data(), kSize);
  return r;
}

GTElement::Bytes GTElement::to_bytes() const noexcept {
  Bytes out;
  std::memcpy(out.data(), &v_, kSize);
  return out;
}

void GTElement::to_bytes(uint8_t out[kSize]) const noexcept { std::memcpy(out, &v_, kSize); }

void GTElement::stream(std::vector<uint8_t>& out) const {
  const auto* p = reinterpret_cast<const uint8_t*>(&v_);
  out.insert(out.end(), p, p + kSize);
}

void GTElement::update_digest(Sha256& state) const noexcept {
  state.update(reinterpret_cast<const uint8_t*>(&v_), kSize);
}

Digest32 GTElement::get_hash() const noexcept {
  Digest32 d;
  sha256(reinterpret_cast<const uint8_t*>(&v_), kSize, d.data());
  return d;
}

std::string GTElement::format_hex() const {
  std::string s(2 * kSize, '\0');
  hex_write_at(s.data(), std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&v_), kSize));
  return s;
}

std::string GTElement::to_hex_json() const { return "0x" + format_hex(); }

Result<GTElement, JsonBytesError> GTElement::from_hex_json_text(std::string_view text) noexcept {
  GTElement r;
  auto decoded =
      decode_prefixed_hex_text(text, std::span<uint8_t>(reinterpret_cast<uint8_t*>(&r.v_), kSize), "GTElement");
  if (!decoded) return Err(decoded.error());
  return r;
}

}  // namespace zarn::bls
