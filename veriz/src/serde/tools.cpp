// Readers that build nothing: the serialized length and the tree hash straight from the bytes.
#include <vector>

#include "veriz/serde.h"
#include "veriz/serde/parse_atom.h"
#include "veriz/serde/tree_hash_primitives.h"

namespace veriz {

IoResult<uint64_t> measure_serialized_length(std::span<const uint8_t> bytes) {
  ReadCursor cursor(bytes);
  uint64_t pending = 1;
  while (pending > 0) {
    if (cursor.remaining() == 0) return zarn::Err(IoError::unexpected_eof());
    uint8_t b = cursor.data[cursor.pos++];
    if (b == 0xFF) {
      ++pending;
      continue;
    }
    if (b == 0xFE) {
      if (cursor.remaining() == 0) return zarn::Err(IoError::unexpected_eof());
      b = cursor.data[cursor.pos++];
      // A path atom below 0x80 is that one byte; otherwise skip its body like any atom's.
    }
    if (b > 0x80) {
      uint64_t length = b & 0x3F;  // one prefix byte: a body of up to 63 bytes, the common case
      if (b >= 0xC0) {
        ZARN_TRY(len, decode_atom_length(cursor, b));
        length = len.length;
      }
      // A body that runs past the end is refused: the measured value would not lie in the input.
      if (length > cursor.remaining()) return zarn::Err(IoError::bad_encoding());
      cursor.pos += static_cast<size_t>(length);
    }
    --pending;
  }
  return static_cast<uint64_t>(cursor.pos);
}

IoResult<zarn::Digest32> tree_hash_from_bytes(std::span<const uint8_t> bytes) {
  enum class Op : uint8_t { Parse, Cons };
  ReadCursor cursor(bytes);
  std::vector<Op> ops;
  std::vector<zarn::Digest32> hashes;
  ops.reserve(64);
  hashes.reserve(64);
  ops.push_back(Op::Parse);
  while (!ops.empty()) {
    Op op = ops.back();
    ops.pop_back();
    if (op == Op::Cons) {
      zarn::Digest32 rest = hashes.back();
      hashes.pop_back();
      hashes.back() = tree_hash_pair(hashes.back(), rest);
      continue;
    }
    if (cursor.remaining() == 0) return zarn::Err(IoError::unexpected_eof());
    uint8_t b = cursor.data[cursor.pos++];
    if (b == 0xFF) {
      ops.push_back(Op::Cons);
      ops.push_back(Op::Parse);
      ops.push_back(Op::Parse);
    } else if (b == 0x80) {
      hashes.push_back(kNilTreeHash);
    } else if (b == 0x01) {
      hashes.push_back(kOneTreeHash);
    } else {
      // 0xFE is an over-long prefix here, refused by decode_atom_length.
      ZARN_TRY(body, read_atom_bytes(cursor, b));
      hashes.push_back(tree_hash_atom(body));
    }
  }
  if (hashes.size() != 1) fatal("tree_hash_from_bytes: hash stack out of step");
  return hashes.back();
}

}  // namespace veriz
