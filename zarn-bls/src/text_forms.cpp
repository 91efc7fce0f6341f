/*
 * Decodes hex text into byte buffers of fixed size and words the errors for it. One entry point
 * takes the 0x prefix as optional, the other demands it; both pass the remaining digits to one
 * body decoder, which either fills the output completely or leaves it untouched. Errors carry a
 * kind, two lengths and a type name, and become text in message().
 */
#include "zarn/bls/text_forms.h"

namespace zarn::bls {
namespace {

int nibble(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Validates the whole text before writing anything: the error kind depends only on the text
// (bad hex wins over a wrong length).
Result<void, JsonBytesError> decode_hex_body(std::string_view hex, std::span<uint8_t> out,
                                             std::string_view type_name) noexcept {
  // An odd digit count is a hex error, not a length error: for 48 bytes, 95 digits give
  // InvalidHex, but 94 give InvalidLength with found 47.
  if (hex.size() % 2 != 0) return Err(JsonBytesError{JsonBytesErrorKind::InvalidHex, 0, 0, type_name});
  for (char c : hex) {
    if (nibble(c) < 0) return Err(JsonBytesError{JsonBytesErrorKind::InvalidHex, 0, 0, type_name});
  }
  if (hex.size() / 2 != out.size()) {
    return Err(JsonBytesError{JsonBytesErrorKind::InvalidLength, hex.size() / 2, out.size(), type_name});
  }
  for (size_t i = 0; i < out.size(); ++i) {
    // Neither nibble can be -1 after the loop above; "a5" gives 10 << 4 | 5 = 0xa5.
    out[i] = uint8_t(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
  }
  return Ok{};
}

}  // namespace

std::string JsonBytesError::message() const {
  switch (kind) {
    case JsonBytesErrorKind::InvalidHex:
      return "invalid hex";
    case JsonBytesErrorKind::InvalidLength:
      return invalid_length_message(type_name, found, expected);
    case JsonBytesErrorKind::MissingPrefix:
      return "bytes object is expected to start with 0x";
  }
  return {};
}

Result<void, JsonBytesError> decode_bls_hex_text(std::string_view text, std::span<uint8_t> out,
                                                 std::string_view type_name) noexcept {
  // Removes one lowercase prefix at most. In "0X..." the X stays and fails as a digit.
  if (text.starts_with("0x")) text.remove_prefix(2);
  return decode_hex_body(text, out, type_name);
}

Result<void, JsonBytesError> decode_prefixed_hex_text(std::string_view text, std::span<uint8_t> out,
                                                      std::string_view type_name) noexcept {
  // Tested first, so a missing prefix is reported even when digits or length are wrong too.
  if (!text.starts_with("0x")) return Err(JsonBytesError{JsonBytesErrorKind::MissingPrefix, 0, 0, type_name});
  text.remove_prefix(2);
  return decode_hex_body(text, out, type_name);
}

std::string invalid_length_message(std::string_view type_name, size_t found, size_t expected) {
  std::string s(type_name);
  s += ", invalid length ";
  s += std::to_string(found);
  s += " expected ";
  s += std::to_string(expected);
  return s;
}

std::string invalid_input_type_message(std::string_view type_name) {
  std::string s = "invalid input type for ";
  s += type_name;
  return s;
}

}  // namespace zarn::bls
