// Text-form helpers shared by the field traits (the str of a record).
//
// Contract: each function appends to `out` and never fails.
// - append_decimal / append_decimal_u128: the number in decimal, no sign, no separators.
// - append_debug_string: the String text form: a double quote, the text, a double quote; NUL, tab,
//   line feed, carriage return, '"' and '\' as \0 \t \n \r \" \\; every other character that is
//   not printable or that is a grapheme extender as \u{hex} (lowercase, no leading zeros); all
//   else unchanged, the single quote included. Which characters those are comes from the Unicode
//   Character Database, pinned to one version (unicode_version(); the build fails on another):
//   every character with the property Grapheme_Extend, and every character whose general category
//   is Cc (controls), Cf (format), Cs (surrogates), Co (private use), Cn (unassigned, which
//   includes the noncharacters), Zl, Zp, or Zs other than U+0020 (so U+00A0 and U+3000 are
//   escaped). The table is generated at build time by cmake/unicode_escapes.py as sorted ranges.
//   The input must be valid UTF-8 (every String is).
//
// Besides a std::string, a text form can be appended to a TextCount, which only counts its
// characters and notes whether all are ASCII, and to a TextSpan, which writes them to memory sized
// by that count: str() of a record writes its text straight into the result that way, once.
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "zarn/platform/hex.h"

namespace zarn {

void append_debug_string(std::string& out, std::string_view utf8);

// Whether every byte of `s` is below 0x80.
inline bool all_ascii(std::string_view s) noexcept {
  uint8_t bits = 0;
  for (char c : s) bits |= uint8_t(c);
  return bits < 0x80;
}

// Counts the characters of a text and notes whether all are ASCII: every way of appending clears
// `ascii` on a byte at or above 0x80, so a text counted as ASCII can fill an ASCII-only string.
struct TextCount {
  size_t size = 0;
  bool ascii = true;
  void operator+=(char c) noexcept {
    ++size;
    ascii &= uint8_t(c) < 0x80;
  }
  void operator+=(std::string_view s) noexcept {
    size += s.size();
    ascii &= all_ascii(s);
  }
  void append(const char* begin, const char* end) noexcept { *this += std::string_view(begin, size_t(end - begin)); }
};
// Writes a text at `end`, into room its TextCount sized.
struct TextSpan {
  char* end;
  void operator+=(char c) noexcept { *end++ = c; }
  void operator+=(std::string_view s) noexcept {
    if (!s.empty()) std::memcpy(end, s.data(), s.size());
    end += s.size();
  }
  void append(const char* begin, const char* stop) noexcept {
    *this += std::string_view(begin, size_t(stop - begin));
  }
};
// The end of a text written into room sized by its count: a mismatch has written out of bounds,
// so the process stops there.
[[noreturn]] void text_size_mismatch() noexcept;

template <typename Sink>
concept TextSink = std::same_as<Sink, TextCount> || std::same_as<Sink, TextSpan>;

// The decimal digits of the 128-bit number high:low, written to end at `end`; returns the first.
char* decimal_u128_before(char* end, uint64_t high, uint64_t low) noexcept;

// Into a std::string, a TextCount or a TextSpan. Digits are ASCII: a count only counts them.
template <typename Out>
void append_decimal(Out& out, uint64_t v) {
  char buf[20];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  if constexpr (std::same_as<Out, TextCount>) out.size += size_t(r.ptr - buf);
  else out.append(buf, r.ptr);
}
template <typename Out>
void append_decimal_u128(Out& out, uint64_t high, uint64_t low) {
  char buf[40];
  char* first = decimal_u128_before(buf + sizeof buf, high, low);
  if constexpr (std::same_as<Out, TextCount>) out.size += size_t(buf + sizeof buf - first);
  else out.append(first, buf + sizeof buf);
}
// A String's text is made aside (strings are short and rare in records), then appended.
template <TextSink Sink>
void append_debug_string(Sink& out, std::string_view utf8) {
  std::string s;
  append_debug_string(s, utf8);
  out += std::string_view(s);
}
// Hex digits are ASCII: counted without being made.
inline void hex_append(TextCount& out, std::span<const uint8_t> bytes) noexcept { out.size += 2 * bytes.size(); }
inline void hex_append(TextSpan& out, std::span<const uint8_t> bytes) noexcept {
  out.end = hex_write_at(out.end, bytes);
}

// The Unicode version of the escape table, for example "15.0.0".
std::string_view unicode_version() noexcept;

}  // namespace zarn
