/*
 * Builds the byte, hash and hex forms shared by public keys and signatures on one primitive, the
 * derived class's pointer-taking to_bytes, reached through self() without a virtual call. JSON
 * text goes the other way, through the shared hex decoder and then the derived class's from_bytes.
 */
#include "zarn/bls/compressed_point.h"

#include "zarn/bls/public_key.h"
#include "zarn/bls/signature.h"
#include "zarn/bls/text_forms.h"
#include "zarn/platform/hex.h"

namespace zarn::bls {

template <class Derived, size_t N>
auto CompressedPoint<Derived, N>::to_bytes() const noexcept -> Bytes {
  Bytes out;
  self().to_bytes(out.data());
  return out;
}

template <class Derived, size_t N>
void CompressedPoint<Derived, N>::stream(std::vector<uint8_t>& out) const {
  Bytes b = to_bytes();
  out.insert(out.end(), b.begin(), b.end());
}

template <class Derived, size_t N>
void CompressedPoint<Derived, N>::update_digest(Sha256& state) const noexcept {
  Bytes b = to_bytes();
  state.update(b);
}

template <class Derived, size_t N>
Digest32 CompressedPoint<Derived, N>::get_hash() const noexcept {
  Bytes b = to_bytes();
  return sha256(b);
}

template <class Derived, size_t N>
std::string CompressedPoint<Derived, N>::format_hex() const {
  Bytes b = to_bytes();
  // Two digits per byte: a 48-byte key gives 96 characters.
  std::string s(2 * N, '\0');
  hex_write_at(s.data(), b);
  return s;
}

template <class Derived, size_t N>
std::string CompressedPoint<Derived, N>::to_hex_json() const {
  return "0x" + format_hex();
}

template <class Derived, size_t N>
Result<Derived, std::string> CompressedPoint<Derived, N>::from_json_text(std::string_view text) {
  Bytes bytes;
  auto decoded = decode_bls_hex_text(text, bytes, Derived::kTypeName);
  // Bad text reports the JSON reader's message, while well-formed bytes that are no valid point
  // report the "BLS Error" text below.
  if (!decoded) return Err(decoded.error().message());
  auto point = Derived::from_bytes(bytes);
  if (!point) return Err(point.error().value_error_text());
  return *point;
}

// The template bodies live in this source, so another point type needs its own instantiation here
// to link.
template class CompressedPoint<PublicKey, 48>;
template class CompressedPoint<Signature, 96>;

}  // namespace zarn::bls
