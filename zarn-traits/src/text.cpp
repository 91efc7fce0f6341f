#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "zarn/traits/primitives.h"
#include "zarn/traits/text.h"

namespace zarn {

char* decimal_u128_before(char* end, uint64_t high, uint64_t low) noexcept {
  u128 v = u128(high) << 64 | low;
  char* p = end;
  do {
    *--p = char('0' + unsigned(v % 10));
    v /= 10;
  } while (v != 0);
  return p;
}

namespace {

struct EscapeRange {
  uint32_t lo, hi;
};

// kEscapedRanges and ZARN_UNICODE_VERSION, generated at build time (see text.h).
#include "unicode_escapes.inc"

static_assert(std::is_sorted(std::begin(kEscapedRanges), std::end(kEscapedRanges),
                             [](const EscapeRange& a, const EscapeRange& b) { return a.hi < b.lo; }));

bool escaped(uint32_t cp) {
  if (cp < 0x80) return cp < 0x20 || cp == 0x7F;  // the table's ASCII part, without the search
  // The first range ending at or after cp; cp is escaped when that range starts at or before it.
  const EscapeRange* r = std::lower_bound(std::begin(kEscapedRanges), std::end(kEscapedRanges), cp,
                                          [](const EscapeRange& e, uint32_t c) { return e.hi < c; });
  return r != std::end(kEscapedRanges) && r->lo <= cp;
}

}  // namespace

std::string_view unicode_version() noexcept { return ZARN_UNICODE_VERSION; }

void text_size_mismatch() noexcept {
  std::fputs("fatal: a record's text does not match its counted size\n", stderr);
  std::abort();
}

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
