// CompressedPoint: the byte, hash and text forms that PublicKey (G1, 48 bytes) and Signature (G2,
// 96 bytes) share, all made from the point's compressed encoding. The derived class supplies
// to_bytes(uint8_t*), from_bytes and kTypeName; the members are defined once, in
// compressed_point.cpp, for those two classes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zarn/platform/result.h"
#include "zarn/platform/sha256.h"

namespace zarn::bls {

template <class Derived, size_t N>
class CompressedPoint {
 public:
  static constexpr size_t kSize = N;
  using Bytes = std::array<uint8_t, N>;

  // The canonical N bytes (compressed on every call).
  Bytes to_bytes() const noexcept;
  // Appends the N bytes: the wire form.
  void stream(std::vector<uint8_t>& out) const;
  // Feeds the N bytes to a SHA-256 state: the content-hash input.
  void update_digest(Sha256& state) const noexcept;
  // SHA-256 of the N bytes.
  Digest32 get_hash() const noexcept;

  // The bare hex form (2N lowercase digits) and the JSON form ("0x" and the digits).
  std::string format_hex() const;
  std::string to_hex_json() const;
  // The text branch of the JSON reader: decode_bls_hex_text naming Derived::kTypeName, then
  // Derived::from_bytes. The error is the ValueError message (a JSON text message, or "BLS Error "
  // + the Debug form).
  static Result<Derived, std::string> from_json_text(std::string_view text);

 private:
  const Derived& self() const noexcept { return static_cast<const Derived&>(*this); }
};

}  // namespace zarn::bls
