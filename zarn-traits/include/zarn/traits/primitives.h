// Field traits of the primitives u8, bool, u16, u32, u64, u128 and String.
//
//   type        wire form            hash feed                  text form
//   bool        1 byte, 0 or 1       1 byte                     true / false
//   u8..u128    big-endian           little-endian              decimal
//   String      u32 BE count, UTF-8  UTF-8 bytes, then 0xFF     quoted, escaped (see text.h)
//
// u128 is written high 64 bits first. A String must be valid UTF-8 (strict: no overlongs, no
// surrogates, nothing above U+10FFFF), else InvalidStringEncoding; the count is checked against
// the input before the bytes are validated. Streaming a String of 2^32 bytes or more fails with
// InputBufferTooLarge before anything is written.
#pragma once

#include <charconv>
#include <cstring>
#include <string>
#include <type_traits>

#include "zarn/traits/text.h"
#include "zarn/traits/traits.h"

namespace zarn {

__extension__ typedef unsigned __int128 u128;

// Whether `bytes` is valid UTF-8.
bool is_valid_utf8(std::span<const uint8_t> bytes) noexcept;

namespace detail {

// u8, u16, u32, u64: fixed-width big-endian, little-endian in the hash feed.
template <typename U>
struct UnsignedStreamable {
  static StreamResult stream(U v, Buffer& out) {
    wire::append_be(out, v);
    return Ok{};
  }
  static bool wire_size(U, uint64_t& n) noexcept {
    n += sizeof(U);
    return true;
  }
  [[gnu::always_inline]] static uint8_t* write(U v, uint8_t* p) noexcept { return wire::write_be(p, v); }
  static ParseResult<U> parse(ParseCursor& c) { return parse_in_place<U>(c, &read_into); }
  static constexpr size_t kFixedWireSize = sizeof(U);
  [[gnu::always_inline]] static U make_fixed(const uint8_t* p) noexcept { return wire::get_be<U>(p); }
  [[gnu::always_inline]] static bool read_into(ParseCursor& c, U& out) noexcept {
    if (c.remaining() < sizeof(U)) return c.fail(StreamableError::Kind::UnexpectedEndOfBuffer);
    out = make_fixed(c.data + c.position);
    c.position += sizeof(U);
    return true;
  }
  static void update_digest(U v, Sha256& d) noexcept { wire::digest_be(d, v); }
  static bool eq(U a, U b) noexcept { return a == b; }
  static void hash(U v, SipHasher13& h) noexcept {
    if constexpr (sizeof(U) == 1) h.write_u8(v);
    else if constexpr (sizeof(U) == 2) h.write_u16(v);
    else if constexpr (sizeof(U) == 4) h.write_u32(v);
    else h.write_u64(v);
  }
  template <typename Out>
  static void debug_fmt(U v, Out& out) { append_decimal(out, uint64_t(v)); }
};

}  // namespace detail

template <>
struct Streamable<uint8_t> : detail::UnsignedStreamable<uint8_t> {};
template <>
struct Streamable<uint16_t> : detail::UnsignedStreamable<uint16_t> {};
template <>
struct Streamable<uint32_t> : detail::UnsignedStreamable<uint32_t> {};
template <>
struct Streamable<uint64_t> : detail::UnsignedStreamable<uint64_t> {};

template <>
struct Streamable<bool> {
  static StreamResult stream(bool v, Buffer& out) {
    out.push_back(v ? 1 : 0);
    return Ok{};
  }
  static bool wire_size(bool, uint64_t& n) noexcept {
    n += 1;
    return true;
  }
  static uint8_t* write(bool v, uint8_t* p) noexcept {
    *p = v ? 1 : 0;
    return p + 1;
  }
  static ParseResult<bool> parse(ParseCursor& c) {
    ZARN_TRY(b, read_bytes(c, 1));
    if (b[0] > 1) return Err(StreamableError(StreamableError::Kind::InvalidBoolEncoding));
    return b[0] == 1;
  }
  static void update_digest(bool v, Sha256& d) noexcept { d.update_byte(v ? 1 : 0); }
  static bool eq(bool a, bool b) noexcept { return a == b; }
  static void hash(bool v, SipHasher13& h) noexcept { h.write_u8(v ? 1 : 0); }
  template <typename Out>
  static void debug_fmt(bool v, Out& out) { out += v ? "true" : "false"; }
};

template <>
struct Streamable<u128> {
  static StreamResult stream(u128 v, Buffer& out) {
    wire::append_be(out, uint64_t(v >> 64));
    wire::append_be(out, uint64_t(v));
    return Ok{};
  }
  static bool wire_size(u128, uint64_t& n) noexcept {
    n += 16;
    return true;
  }
  static uint8_t* write(u128 v, uint8_t* p) noexcept { return wire::write_be(wire::write_be(p, uint64_t(v >> 64)), uint64_t(v)); }
  static ParseResult<u128> parse(ParseCursor& c) {
    ZARN_TRY(b, read_bytes(c, 16));
    return u128(wire::get_be<uint64_t>(b.data())) << 64 | wire::get_be<uint64_t>(b.data() + 8);
  }
  static void update_digest(u128 v, Sha256& d) noexcept {
    wire::digest_be(d, uint64_t(v >> 64));
    wire::digest_be(d, uint64_t(v));
  }
  static bool eq(u128 a, u128 b) noexcept { return a == b; }
  static void hash(u128 v, SipHasher13& h) noexcept {
    h.write_u64(uint64_t(v));  // little-endian: low half first
    h.write_u64(uint64_t(v >> 64));
  }
  template <typename Out>
  static void debug_fmt(u128 v, Out& out) { append_decimal_u128(out, uint64_t(v >> 64), uint64_t(v)); }
};

template <>
struct Streamable<std::string> {
  static StreamResult stream(const std::string& v, Buffer& out) {
    if (!wire::fits_len32(v.size())) return Err(StreamableError(StreamableError::Kind::InputBufferTooLarge));
    wire::append_len32(out, v.size());
    out.insert(out.end(), v.begin(), v.end());
    return Ok{};
  }
  static bool wire_size(const std::string& v, uint64_t& n) noexcept {
    n += 4 + uint64_t(v.size());
    return wire::fits_len32(v.size());
  }
  static uint8_t* write(const std::string& v, uint8_t* p) noexcept {
    p = wire::write_be(p, uint32_t(v.size()));
    return wire::write_bytes(p, reinterpret_cast<const uint8_t*>(v.data()), v.size());
  }
  static ParseResult<std::string> parse(ParseCursor& c) {
    ZARN_TRY(n, Streamable<uint32_t>::parse(c));
    ZARN_TRY(b, read_bytes(c, n));
    if (!is_valid_utf8(b)) return Err(StreamableError(StreamableError::Kind::InvalidStringEncoding));
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
  }
  static void update_digest(const std::string& v, Sha256& d) noexcept {
    wire::digest_len32(d, v.size());
    d.update(std::string_view(v));
  }
  static bool eq(const std::string& a, const std::string& b) noexcept { return a == b; }
  static void hash(const std::string& v, SipHasher13& h) noexcept {
    h.write(reinterpret_cast<const uint8_t*>(v.data()), v.size());
    h.write_u8(0xFF);
  }
  template <typename Out>
  static void debug_fmt(const std::string& v, Out& out) { append_debug_string(out, v); }
};

}  // namespace zarn
