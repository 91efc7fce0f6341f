// Hex encoding (lowercase) and decoding (either case).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zarn {

std::string hex_encode(std::span<const uint8_t> bytes);
// Appends the lowercase hex of `bytes` to `out`.
void hex_append(std::string& out, std::span<const uint8_t> bytes);
// Writes the 2 * bytes.size() characters of the lowercase hex of `bytes` at `out`; returns their end.
char* hex_write_at(char* out, std::span<const uint8_t> bytes) noexcept;
// Decodes an even number of hex digits of either case; nullopt on an odd length or a non-hex digit.
std::optional<std::vector<uint8_t>> hex_decode(std::string_view text);

}  // namespace zarn
