#include "veriz/serde/parse_atom.h"

#include <bit>

namespace veriz {

IoResult<AtomLength> decode_atom_length(ReadCursor& cursor, uint8_t first) {
  uint32_t n = static_cast<uint32_t>(std::countl_one(first));
  uint64_t length = n >= 8 ? 0 : (first & (0xFFu >> n));
  if (n > 1) {
    size_t more = n - 1;
    if (cursor.remaining() < more) return zarn::Err(IoError::unexpected_eof());
    for (size_t i = 0; i < more; ++i) length = (length << 8) | cursor.data[cursor.pos + i];
    cursor.pos += more;
  }
  if (n > 6) return zarn::Err(IoError::bad_encoding());
  if (length >= kMaxAtomLength) return zarn::Err(IoError::bad_encoding());
  return AtomLength{n, length};
}

IoResult<std::span<const uint8_t>> read_atom_bytes(ReadCursor& cursor, uint8_t first) {
  if (first < 0x80) return std::span<const uint8_t>(cursor.data + cursor.pos - 1, 1);
  ZARN_TRY(len, decode_atom_length(cursor, first));
  if (len.length > cursor.remaining()) return zarn::Err(IoError::bad_encoding());
  std::span<const uint8_t> body(cursor.data + cursor.pos, static_cast<size_t>(len.length));
  cursor.pos += static_cast<size_t>(len.length);
  return body;
}

}  // namespace veriz
