/*
 * Turns JSON hex text into bytes, returning failures as error text, and panics on an atom of the
 * wrong length. The variable-length reader uses the same decoder but passes no expected size.
 */
#include "zarn/protocol/bytes.h"

#include "zarn/platform/panic.h"

namespace zarn {

Result<std::vector<uint8_t>, std::string> decode_json_hex(std::string_view utf8, std::optional<size_t> expected) {
  // The size test runs first so both index reads stay in range.
  if (utf8.size() < 2 || utf8[0] != '0' || utf8[1] != 'x')
    return Err(std::string("bytes object is expected to start with 0x"));
  auto bytes = hex_decode(utf8.substr(2));  // odd count or a non-hex digit: nullopt
  if (!bytes) return Err(std::string("invalid hex"));
  // Counts decoded bytes, not digits: "0xabcd" with 32 expected reports "invalid length 2 expected
  // 32".
  if (expected && bytes->size() != *expected)
    return Err("invalid length " + std::to_string(bytes->size()) + " expected " + std::to_string(*expected));
  return std::move(*bytes);
}

Result<Bytes, std::string> bytes_from_json_text(std::string_view utf8) {
  ZARN_TRY(bytes, decode_json_hex(utf8, std::nullopt));
  return Bytes(std::move(bytes));
}

namespace detail {
void invalid_atom_length(size_t expected, size_t got) {
  panic("invalid atom, expected " + std::to_string(expected) + " bytes (got " + std::to_string(got) + ")");
}
}  // namespace detail

}  // namespace zarn
