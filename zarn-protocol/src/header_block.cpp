/*
 * Formats a header block's hash and height as one log line ending in a space.
 */
#include "zarn/protocol/header_block.h"

#include <charconv>

namespace zarn {

std::string HeaderBlock::log_string() const {
  const Bytes32 hash = header_hash();
  std::string out;
  // Room for 92 characters: labels, 64 hex digits, ten height digits and the last space.
  out.reserve(6 + 64 + 11 + 10 + 1);
  out += "block ";
  hex_append(out, hash.span());
  out += " sb_height ";
  char digits[10];
  const auto end = std::to_chars(digits, digits + sizeof digits, height()).ptr;
  out.append(digits, end);
  out += ' ';
  return out;
}

}  // namespace zarn
