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
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zarn {

void append_decimal(std::string& out, uint64_t v);
void append_decimal_u128(std::string& out, uint64_t high, uint64_t low);
void append_debug_string(std::string& out, std::string_view utf8);
// The Unicode version of the escape table, for example "15.0.0".
std::string_view unicode_version() noexcept;

}  // namespace zarn
