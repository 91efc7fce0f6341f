#include "zarn/platform/hex.h"

namespace zarn {

char* hex_write_at(char* o, std::span<const uint8_t> bytes) noexcept {
  // Arithmetic rather than a table, so that the loop is vectorized: a nibble above 9 skips the 39
  // characters between '9' + 1 and 'a'.
  const auto digit = [](unsigned n) { return char(n + '0' + (n > 9) * 39); };
  const uint8_t* in = bytes.data();
  const size_t n = bytes.size();
  for (size_t i = 0; i < n; ++i) {
    o[2 * i] = digit(in[i] >> 4);
    o[2 * i + 1] = digit(in[i] & 15u);
  }
  return o + 2 * n;
}

void hex_append(std::string& out, std::span<const uint8_t> bytes) {
  const size_t at = out.size();
  out.resize(at + 2 * bytes.size());
  hex_write_at(out.data() + at, bytes);
}

std::string hex_encode(std::span<const uint8_t> bytes) {
  std::string out;
  hex_append(out, bytes);
  return out;
}

std::optional<std::vector<uint8_t>> hex_decode(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  // Arithmetic on each character, with no branch and no table, so that the loop is vectorized: a
  // digit's value is its low four bits, plus 9 for a letter (bit 6 set); whether any character is
  // not a digit is gathered over the whole text and checked once at the end.
  const auto value = [](uint8_t c) { return uint8_t((c & 0xF) + 9 * (c >> 6)); };
  const auto not_digit = [](uint8_t c) {
    const bool decimal = uint8_t(c - '0') < 10;
    const bool letter = uint8_t((c | 0x20) - 'a') < 6;
    return uint8_t(!(decimal | letter));
  };
  std::vector<uint8_t> out(text.size() / 2);
  const auto* in = reinterpret_cast<const uint8_t*>(text.data());
  uint8_t* o = out.data();
  const size_t n = out.size();
  uint8_t bad = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t hi = in[2 * i], lo = in[2 * i + 1];
    bad |= not_digit(hi) | not_digit(lo);
    o[i] = uint8_t(value(hi) << 4 | value(lo));
  }
  if (bad) return std::nullopt;
  return out;
}

}  // namespace zarn
