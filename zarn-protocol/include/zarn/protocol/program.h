// Program: one serialized Kesp program, held as the bytes of that serialization (never as nodes).
//
// Wire form: the bytes as they are, no length prefix; a reader finds the end by the machine's
// serialized-length scan (back-references count as one value). parse fails with
// UnexpectedEndOfBuffer whenever the scan fails, whatever its reason. Text form "Program(<hex>)";
// hash feed the byte length as 8 bytes little-endian, then the bytes; equality byte for byte.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "zarn/protocol/bytes.h"

namespace zarn {

struct Program {
  static constexpr std::string_view zarn_name = "Program";

  Bytes bytes;  // exactly one serialization

  // A read-only view of the program bytes; valid while the value lives.
  std::span<const uint8_t> get_bytes() const noexcept { return bytes.span(); }
  friend bool operator==(const Program&, const Program&) = default;
};

// The JSON reader's check of decoded bytes: exactly one serialization, else UnexpectedEndOfBuffer
// (the scan fails) or InvalidKespSerialization (bytes after the program).
ParseResult<Program> program_from_bytes_exact(std::vector<uint8_t> bytes);

// The length of the serialization at the start of `rest`, or 0 where there is none (no
// serialization is empty).
uint64_t program_length(std::span<const uint8_t> rest) noexcept;

// The same as a result: the length, or UnexpectedEndOfBuffer.
inline ParseResult<uint64_t> measure_program(std::span<const uint8_t> rest) noexcept {
  if (const uint64_t n = program_length(rest)) return n;
  return Err(StreamableError(StreamableError::Kind::UnexpectedEndOfBuffer));
}

template <>
struct Streamable<Program> {
  static StreamResult stream(const Program& v, Buffer& out) {
    out.insert(out.end(), v.bytes.begin(), v.bytes.end());
    return Ok{};
  }
  static bool wire_size(const Program& v, uint64_t& n) noexcept {
    n += v.bytes.size();
    return true;
  }
  static uint8_t* write(const Program& v, uint8_t* p) noexcept {
    return wire::write_bytes(p, v.bytes.data(), v.bytes.size());
  }
  static ParseResult<Program> parse(ParseCursor& c) { return parse_in_place<Program>(c, &read_into); }
  static bool read_into(ParseCursor& c, Program& out) {
    const uint64_t n = program_length({c.data + c.position, size_t(c.remaining())});
    if (n == 0) return c.fail(StreamableError(StreamableError::Kind::UnexpectedEndOfBuffer));
    out.bytes.assign({c.data + c.position, size_t(n)});  // n is within the input
    c.position += n;
    return true;
  }
  static void update_digest(const Program& v, Sha256& d) noexcept { d.update(v.bytes.data(), v.bytes.size()); }
  static bool eq(const Program& a, const Program& b) noexcept { return a == b; }
  static void hash(const Program& v, SipHasher13& h) noexcept { Streamable<Bytes>::hash(v.bytes, h); }
  template <typename Out>
  static void debug_fmt(const Program& v, Out& out) {
    out += "Program(";
    hex_append(out, v.bytes.span());
    out += ')';
  }
};

}  // namespace zarn
