// Atom encoding and the plain writer.
#include <vector>

#include "veriz/serde.h"
#include "veriz/serde/write_atom.h"

namespace veriz {

// The count of leading one bits in the first byte equals the number of prefix bytes, and the
// length follows big-endian in the bits left over. A length of 0x1234 is over 0x3F but within
// 0x1FFF, so it becomes D2 34 and 2 is returned. The last form does not check its range: callers
// must bound n first.
size_t encode_atom_prefix(uint64_t n, uint8_t out[5]) noexcept {
  if (n <= 0x3F) {
    out[0] = static_cast<uint8_t>(0x80 | n);
    return 1;
  }
  if (n <= 0x1FFF) {
    out[0] = static_cast<uint8_t>(0xC0 | (n >> 8));
    out[1] = static_cast<uint8_t>(n);
    return 2;
  }
  if (n <= 0xFFFFF) {
    out[0] = static_cast<uint8_t>(0xE0 | (n >> 16));
    out[1] = static_cast<uint8_t>(n >> 8);
    out[2] = static_cast<uint8_t>(n);
    return 3;
  }
  if (n <= 0x7FFFFFF) {
    out[0] = static_cast<uint8_t>(0xF0 | (n >> 24));
    out[1] = static_cast<uint8_t>(n >> 16);
    out[2] = static_cast<uint8_t>(n >> 8);
    out[3] = static_cast<uint8_t>(n);
    return 4;
  }
  out[0] = static_cast<uint8_t>(0xF8 | (n >> 32));
  out[1] = static_cast<uint8_t>(n >> 24);
  out[2] = static_cast<uint8_t>(n >> 16);
  out[3] = static_cast<uint8_t>(n >> 8);
  out[4] = static_cast<uint8_t>(n);
  return 5;
}

namespace {

// True when the atom is written as one byte, with no prefix.
inline bool is_bare_byte(std::span<const uint8_t> bytes) noexcept {
  return bytes.empty() || (bytes.size() == 1 && bytes[0] < 0x80);
}

}  // namespace

IoResult<void> write_atom(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
  if (bytes.empty()) {
    out.push_back(0x80);
    return zarn::Ok{};
  }
  // A lone byte of 0x80 or above would read back as a prefix, so it takes one itself: 0x80 is
  // written as 81 80.
  if (bytes.size() == 1 && bytes[0] < 0x80) {
    out.push_back(bytes[0]);
    return zarn::Ok{};
  }
  // Tested before anything is appended, so this error leaves `out` as it was.
  if (bytes.size() >= kMaxAtomLength) return zarn::Err(IoError::atom_too_big());
  uint8_t prefix[5];
  size_t n = encode_atom_prefix(bytes.size(), prefix);
  out.insert(out.end(), prefix, prefix + n);
  out.insert(out.end(), bytes.begin(), bytes.end());
  return zarn::Ok{};
}

IoResult<void> write_atom(BoundedWriter& out, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return out.write_byte(0x80);
  if (bytes.size() == 1 && bytes[0] < 0x80) return out.write_byte(bytes[0]);
  if (bytes.size() >= kMaxAtomLength) return zarn::Err(IoError::atom_too_big());
  uint8_t prefix[5];
  size_t n = encode_atom_prefix(bytes.size(), prefix);
  ZARN_CHECK(out.write(std::span<const uint8_t>(prefix, n)));
  return out.write(bytes);
}

// The thresholds must stay in step with encode_atom_prefix: 63 bytes take 64, but 64 bytes take
// 66.
uint64_t serialized_atom_length(std::span<const uint8_t> bytes) noexcept {
  if (is_bare_byte(bytes)) return 1;
  uint64_t n = bytes.size();
  if (n <= 0x3F) return n + 1;
  if (n < 0x2000) return n + 2;
  if (n < 0x100000) return n + 3;
  if (n <= 0x7FFFFFF) return n + 4;
  return n + 5;
}

IoResult<std::vector<uint8_t>> serialize_node(const Allocator& allocator, NodePtr node) {
  std::vector<uint8_t> out;
  // No record is kept of nodes already written, so a shared subtree is written out at each place
  // it occurs; the budget bounds that growth.
  BoundedWriter writer(out, kSerializeBudget);
  std::vector<NodePtr> stack;
  stack.reserve(64);
  stack.push_back(node);
  while (!stack.empty()) {
    NodePtr n = stack.back();
    stack.pop_back();
    if (is_atom(n)) {
      ZARN_CHECK(write_atom(writer, allocator.atom(n)));
      continue;
    }
    ZARN_CHECK(writer.write_byte(0xFF));
    NodeView v = allocator.node_view(n);
    // Pushed before first so that first is popped, and written, before it: a pair of 1 and nil
    // gives FF 01 80.
    stack.push_back(v.rest);
    stack.push_back(v.first);
  }
  return out;
}

}  // namespace veriz
