/*
 * Decodes an atom's length prefix and returns its bytes as a view into the input, which must
 * outlive it. The caller has already consumed the first byte.
 */
#include "veriz/serde/parse_atom.h"

#include <bit>

namespace veriz {

AtomLengthStatus decode_atom_length_status(ReadCursor& cursor, uint8_t first, AtomLength& out) noexcept {
  // Leading one bits count the prefix bytes: C1 02 gives n = 2, low bits 1, then length 1 * 256 +
  // 2 = 258.
  uint32_t n = static_cast<uint32_t>(std::countl_one(first));
  uint64_t length = n >= 8 ? 0 : (first & (0xFFu >> n));
  if (n > 1) {
    size_t more = n - 1;
    // A truncated prefix leaves the cursor unmoved and reports Eof, even where n is too large.
    if (cursor.remaining() < more) return AtomLengthStatus::Eof;
    for (size_t i = 0; i < more; ++i) length = (length << 8) | cursor.data[cursor.pos + i];
    cursor.pos += more;
  }
  if (n > 6) return AtomLengthStatus::Bad;
  if (length >= kMaxAtomLength) return AtomLengthStatus::Bad;
  out = AtomLength{n, length};
  return AtomLengthStatus::Ok;
}

IoResult<AtomLength> decode_atom_length(ReadCursor& cursor, uint8_t first) {
  AtomLength len{};
  switch (decode_atom_length_status(cursor, first, len)) {
    case AtomLengthStatus::Ok:
      return len;
    case AtomLengthStatus::Eof:
      return zarn::Err(IoError::unexpected_eof());
    case AtomLengthStatus::Bad:
      break;
  }
  return zarn::Err(IoError::bad_encoding());
}

IoResult<std::span<const uint8_t>> read_atom_bytes(ReadCursor& cursor, uint8_t first) {
  // A byte below 0x80 is its own atom, hence the step back by one.
  if (first < 0x80) return std::span<const uint8_t>(cursor.data + cursor.pos - 1, 1);
  ZARN_TRY(len, decode_atom_length(cursor, first));
  if (len.length > cursor.remaining()) return zarn::Err(IoError::bad_encoding());
  std::span<const uint8_t> body(cursor.data + cursor.pos, static_cast<size_t>(len.length));
  cursor.pos += static_cast<size_t>(len.length);
  return body;
}

}  // namespace veriz
