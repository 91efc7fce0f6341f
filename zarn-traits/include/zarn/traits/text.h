// Text-form helpers shared by the field traits (the str of a record).
//
// Contract: each function appends to `out` and never fails.
// - append_decimal / append_decimal_u128: the number in decimal, no sign, no separators.
// - append_debug_string: the String text form: a double quote, the text, a double quote; NUL, tab,
//   line feed, carriage return, '"' and '\' as \0 \t \n \r \" \\; every other character that is
//   not printable or that is a grapheme extender as \u{hex} (lowercase, no leading zeros); all
//   else unchanged, the single quote included. The table of "not printable" is ours
//   (the format leaves this open): C0 and C1 controls, DEL, the format and separator
//   characters U+00AD, U+061C, U+180E, U+200B..U+200F, U+2028..U+202E, U+2060..U+2064,
//   U+2066..U+206F, U+FEFF, U+FFF9..U+FFFB, surrogates and noncharacters U+FFFE/U+FFFF; grapheme
//   extenders are taken as the combining-mark blocks U+0300..U+036F, U+0483..U+0489,
//   U+0591..U+05BD, U+1AB0..U+1AFF, U+1DC0..U+1DFF, U+20D0..U+20FF, U+FE00..U+FE0F, U+FE20..U+FE2F
//   and U+E0100..U+E01EF. The input must be valid UTF-8 (every String is).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zarn {

void append_decimal(std::string& out, uint64_t v);
void append_decimal_u128(std::string& out, uint64_t high, uint64_t low);
void append_debug_string(std::string& out, std::string_view utf8);

}  // namespace zarn
