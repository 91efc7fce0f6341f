// Byte strings: Bytes (any length) and FixedBytes<N> (Bytes32, Bytes48, Bytes100).
//
//              wire form                  hash feed                     text form  JSON text
//   Bytes      u32 BE length, the bytes   u64 LE length, the bytes      hex        "0x" + hex
//   FixedBytes the N bytes, no prefix     u64 LE N, the N bytes         hex        "0x" + hex
//
// Hex is lowercase, two digits per byte, no prefix (nothing for an empty Bytes). Streaming a
// Bytes of 2^32 bytes or more fails with SequenceTooLarge (not InputBufferTooLarge, unlike String
// and lists) before anything is written. Values own their bytes; copies are independent.
//
// The JSON readers here are the native half of from_json_dict_impl: they take the UTF-8 text of a
// Python str and return the exact ValueError text on failure; the binding does the str check
// (TypeError naming 'PyString') and raises ValueError(text).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zarn/platform/hex.h"
#include "zarn/platform/result.h"
#include "zarn/traits/streamable.h"

namespace zarn {

class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::vector<uint8_t> bytes) noexcept : bytes_(std::move(bytes)) {}
  explicit Bytes(std::span<const uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}
  Bytes(std::initializer_list<uint8_t> bytes) : bytes_(bytes) {}
  // Copies a byte slice (for example a machine atom).
  static Bytes from_slice(std::span<const uint8_t> bytes) { return Bytes(bytes); }
  // Replaces the contents with a copy of `bytes`, reusing the storage where it is large enough.
  void assign(std::span<const uint8_t> bytes) { bytes_.assign(bytes.begin(), bytes.end()); }

  const uint8_t* data() const noexcept { return bytes_.data(); }
  size_t size() const noexcept { return bytes_.size(); }
  bool empty() const noexcept { return bytes_.empty(); }
  std::span<const uint8_t> span() const noexcept { return bytes_; }
  operator std::span<const uint8_t>() const noexcept { return bytes_; }  // NOLINT(implicit)
  const std::vector<uint8_t>& vector() const noexcept { return bytes_; }
  std::vector<uint8_t> release() && noexcept { return std::move(bytes_); }
  auto begin() const noexcept { return bytes_.begin(); }
  auto end() const noexcept { return bytes_.end(); }
  uint8_t operator[](size_t i) const noexcept { return bytes_[i]; }

  std::string to_hex() const { return hex_encode(bytes_); }
  // The JSON text form: "0x" + lowercase hex ("0x" when empty).
  std::string to_json_text() const { return "0x" + to_hex(); }

  friend bool operator==(const Bytes&, const Bytes&) = default;

 private:
  std::vector<uint8_t> bytes_;
};

template <size_t N>
class FixedBytes {
 public:
  static constexpr size_t kSize = N;

  constexpr FixedBytes() noexcept = default;  // all zeros
  constexpr explicit FixedBytes(const std::array<uint8_t, N>& bytes) noexcept : bytes_(bytes) {}
  // The N bytes at p (a wire reader's position, which holds at least N). Initialized from a copy,
  // not zeroed first: p may alias this object, so gcc would keep the zeroing.
  struct AtWire {};
  FixedBytes(AtWire, const uint8_t* p) noexcept : bytes_(copy_of(p)) {}
  // N bytes from a slice of exactly N bytes; nullopt otherwise (the binding's "could not convert
  // slice to array").
  static std::optional<FixedBytes> from_slice(std::span<const uint8_t> bytes) noexcept {
    if (bytes.size() != N) return std::nullopt;
    FixedBytes out;
    std::memcpy(out.bytes_.data(), bytes.data(), N);
    return out;
  }
  // A machine atom the caller has checked to be N bytes long. Any other length is a fatal
  // internal error: "invalid atom, expected N bytes (got n)".
  static FixedBytes from_atom(std::span<const uint8_t> atom);

  constexpr const uint8_t* data() const noexcept { return bytes_.data(); }
  constexpr uint8_t* data() noexcept { return bytes_.data(); }
  static constexpr size_t size() noexcept { return N; }
  constexpr std::span<const uint8_t, N> span() const noexcept { return bytes_; }
  operator std::span<const uint8_t>() const noexcept { return bytes_; }  // NOLINT(implicit)
  constexpr const std::array<uint8_t, N>& array() const noexcept { return bytes_; }
  constexpr auto begin() const noexcept { return bytes_.begin(); }
  constexpr auto end() const noexcept { return bytes_.end(); }
  constexpr uint8_t operator[](size_t i) const noexcept { return bytes_[i]; }
  constexpr uint8_t& operator[](size_t i) noexcept { return bytes_[i]; }

  std::string to_hex() const { return hex_encode(bytes_); }
  std::string to_json_text() const { return "0x" + to_hex(); }

  friend bool operator==(const FixedBytes&, const FixedBytes&) = default;

 private:
  static std::array<uint8_t, N> copy_of(const uint8_t* p) noexcept {
    std::array<uint8_t, N> a;
    std::memcpy(a.data(), p, N);
    return a;
  }
  std::array<uint8_t, N> bytes_{};
};

using Bytes32 = FixedBytes<32>;
using Bytes48 = FixedBytes<48>;
using Bytes100 = FixedBytes<100>;

// JSON text readers, checks in this order: "0x" prefix (lowercase x), even digit
// count, hex digits of either case, then (FixedBytes only) the length.
// Errors: "bytes object is expected to start with 0x", "invalid hex",
// "invalid length <n> expected <N>".
Result<Bytes, std::string> bytes_from_json_text(std::string_view utf8);
Result<std::vector<uint8_t>, std::string> decode_json_hex(std::string_view utf8, std::optional<size_t> expected);
template <size_t N>
Result<FixedBytes<N>, std::string> fixed_bytes_from_json_text(std::string_view utf8) {
  ZARN_TRY(bytes, decode_json_hex(utf8, N));
  return *FixedBytes<N>::from_slice(bytes);
}

namespace detail {
[[noreturn]] void invalid_atom_length(size_t expected, size_t got);
}

template <size_t N>
FixedBytes<N> FixedBytes<N>::from_atom(std::span<const uint8_t> atom) {
  auto out = from_slice(atom);
  if (!out) detail::invalid_atom_length(N, atom.size());
  return *out;
}

template <>
struct Streamable<Bytes> {
  static StreamResult stream(const Bytes& v, Buffer& out) {
    if (!wire::fits_len32(v.size())) return Err(StreamableError(StreamableError::Kind::SequenceTooLarge));
    wire::append_len32(out, v.size());
    out.insert(out.end(), v.begin(), v.end());
    return Ok{};
  }
  static bool wire_size(const Bytes& v, uint64_t& n) noexcept {
    n += 4 + uint64_t(v.size());
    return wire::fits_len32(v.size());
  }
  static uint8_t* write(const Bytes& v, uint8_t* p) noexcept {
    return wire::write_bytes(wire::write_be(p, uint32_t(v.size())), v.data(), v.size());
  }
  static ParseResult<Bytes> parse(ParseCursor& c) { return parse_in_place<Bytes>(c, &read_into); }
  static bool read_into(ParseCursor& c, Bytes& out) {
    uint32_t n = 0;
    if (!Streamable<uint32_t>::read_into(c, n)) return false;
    if (c.remaining() < n) return c.fail(StreamableError::Kind::UnexpectedEndOfBuffer);
    out.assign({c.data + c.position, size_t(n)});
    c.position += n;
    return true;
  }
  static void update_digest(const Bytes& v, Sha256& d) noexcept {
    wire::digest_len32(d, v.size());
    d.update(v.data(), v.size());
  }
  static bool eq(const Bytes& a, const Bytes& b) noexcept { return a == b; }
  static void hash(const Bytes& v, SipHasher13& h) noexcept {
    h.write_u64(uint64_t(v.size()));
    h.write(v.data(), v.size());
  }
  template <typename Out>
  static void debug_fmt(const Bytes& v, Out& out) { hex_append(out, v.span()); }
};

template <size_t N>
struct Streamable<FixedBytes<N>> {
  static constexpr size_t kMinWireSize = N;
  static StreamResult stream(const FixedBytes<N>& v, Buffer& out) {
    out.insert(out.end(), v.begin(), v.end());
    return Ok{};
  }
  static bool wire_size(const FixedBytes<N>&, uint64_t& n) noexcept {
    n += N;
    return true;
  }
  [[gnu::always_inline]] static uint8_t* write(const FixedBytes<N>& v, uint8_t* p) noexcept {
    std::memcpy(p, v.data(), N);
    return p + N;
  }
  static ParseResult<FixedBytes<N>> parse(ParseCursor& c) { return parse_in_place<FixedBytes<N>>(c, &read_into); }
  static constexpr size_t kFixedWireSize = N;
  [[gnu::always_inline]] static FixedBytes<N> make_fixed(const uint8_t* p) noexcept {
    return FixedBytes<N>(typename FixedBytes<N>::AtWire{}, p);
  }
  [[gnu::always_inline]] static bool read_into(ParseCursor& c, FixedBytes<N>& out) noexcept {
    if (c.remaining() < N) return c.fail(StreamableError::Kind::UnexpectedEndOfBuffer);
    out = make_fixed(c.data + c.position);
    c.position += N;
    return true;
  }
  static void update_digest(const FixedBytes<N>& v, Sha256& d) noexcept { d.update(v.data(), N); }
  static bool eq(const FixedBytes<N>& a, const FixedBytes<N>& b) noexcept { return a == b; }
  static void hash(const FixedBytes<N>& v, SipHasher13& h) noexcept {
    h.write_u64(N);
    h.write(v.data(), N);
  }
  template <typename Out>
  static void debug_fmt(const FixedBytes<N>& v, Out& out) { hex_append(out, v); }
};

}  // namespace zarn
