#include <charconv>

#include "zarn/traits/primitives.h"
#include "zarn/traits/text.h"

namespace zarn {

void append_decimal(std::string& out, uint64_t v) {
  char buf[20];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void append_decimal_u128(std::string& out, uint64_t high, uint64_t low) {
  u128 v = u128(high) << 64 | low;
  char buf[40];
  char* p = buf + sizeof buf;
  do {
    *--p = char('0' + unsigned(v % 10));
    v /= 10;
  } while (v != 0);
  out.append(p, buf + sizeof buf);
}

namespace {

struct Range {
  uint32_t lo, hi;
};

// See text.h: the characters printed as \u{...}. Sorted, non-overlapping.
constexpr Range kEscaped[] = {
    {0x0000, 0x001F}, {0x007F, 0x009F}, {0x00AD, 0x00AD}, {0x0300, 0x036F}, {0x0483, 0x0489},
    {0x0591, 0x05BD}, {0x061C, 0x061C}, {0x180E, 0x180E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
    {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x2064}, {0x2066, 0x206F}, {0x20D0, 0x20FF},
    {0xD800, 0xDFFF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB},
    {0xFFFE, 0xFFFF}, {0xE0100, 0xE01EF},
};

bool escaped(uint32_t cp) {
  for (const Range& r : kEscaped) {
    if (cp < r.lo) return false;
    if (cp <= r.hi) return true;
  }
  return false;
}

}  // namespace

void append_debug_string(std::string& out, std::string_view s) {
  out += '"';
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    const uint8_t b = *p;
    size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (size_t(end - p) < n) n = size_t(end - p);  // only on invalid input; print what is there
    uint32_t cp = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (size_t i = 1; i < n; ++i) cp = cp << 6 | (p[i] & 0x3F);
    switch (cp) {
      case 0: out += "\\0"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (escaped(cp)) {
          char hex[8];
          auto r = std::to_chars(hex, hex + sizeof hex, cp, 16);
          out += "\\u{";
          out.append(hex, r.ptr);
          out += '}';
        } else {
          out.append(reinterpret_cast<const char*>(p), n);
        }
    }
    p += n;
  }
  out += '"';
}

}  // namespace zarn
