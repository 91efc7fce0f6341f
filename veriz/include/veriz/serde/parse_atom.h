// Length prefixes of the node byte format, shared by the readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "veriz/serde.h"

namespace veriz {

// A read position over an input buffer; `pos` never passes `size`.
struct ReadCursor {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;

  explicit ReadCursor(std::span<const uint8_t> bytes) noexcept : data(bytes.data()), size(bytes.size()) {}
  size_t remaining() const noexcept { return size - pos; }
};

struct AtomLength {
  uint32_t prefix_bytes;  // the first byte included
  uint64_t length;
};

// Decodes the length prefix that starts with `first` (top bit set), the cursor standing after
// `first`; moves it past the further prefix bytes. The further bytes are taken before the prefix
// width is judged, so a short input is UnexpectedEof even for a 7- or 8-bit prefix; more than 6
// prefix bytes, or a length of 2^34 or more, is "bad encoding".
IoResult<AtomLength> decode_atom_length(ReadCursor& cursor, uint8_t first);
// The same decoding where no error value is wanted: Eof for UnexpectedEof, Bad for "bad encoding".
enum class AtomLengthStatus : uint8_t { Ok, Eof, Bad };
AtomLengthStatus decode_atom_length_status(ReadCursor& cursor, uint8_t first, AtomLength& out) noexcept;

// The atom that starts with `first` (the cursor standing after it), as a view into the input: a
// byte below 0x80 is the atom itself; otherwise the prefix and then the body, which must lie
// within the input ("bad encoding" if it does not). The cursor moves past the atom.
IoResult<std::span<const uint8_t>> read_atom_bytes(ReadCursor& cursor, uint8_t first);

}  // namespace veriz
