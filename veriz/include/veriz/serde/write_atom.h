// Writing atoms in the shortest encoding, into an unbounded vector or under a byte budget.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "veriz/serde.h"

namespace veriz {

// A byte sink over a vector that accepts at most `budget` more bytes.
class BoundedWriter {
 public:
  BoundedWriter(std::vector<uint8_t>& out, uint64_t budget) noexcept : out_(out), budget_(budget) {}

  // Writing nothing always succeeds; more bytes than the budget left is OutOfMemory, with
  // nothing written.
  IoResult<void> write(std::span<const uint8_t> bytes) {
    if (bytes.size() > budget_) return zarn::Err(IoError::out_of_memory());
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    budget_ -= bytes.size();
    return zarn::Ok{};
  }
  IoResult<void> write_byte(uint8_t b) { return write(std::span<const uint8_t>(&b, 1)); }
  uint64_t budget() const noexcept { return budget_; }

 private:
  std::vector<uint8_t>& out_;
  uint64_t budget_;
};

// The length prefix of a non-empty atom that is not a single byte below 0x80, written to
// out[0, n); returns n (1 to 5). Requires length <= 0x3FFFFFFFF.
size_t encode_atom_prefix(uint64_t length, uint8_t out[5]) noexcept;

// Writes one atom: 80 when empty, the byte itself for one byte below 0x80, else the shortest
// prefix and the bytes. More than 0x3FFFFFFFF bytes is InvalidData "atom too big", nothing written.
IoResult<void> write_atom(std::vector<uint8_t>& out, std::span<const uint8_t> bytes);
// The same into a budget: the prefix and the body are two writes, each checked on its own.
IoResult<void> write_atom(BoundedWriter& out, std::span<const uint8_t> bytes);

// The number of bytes write_atom gives for an atom of these bytes.
uint64_t serialized_atom_length(std::span<const uint8_t> bytes) noexcept;

}  // namespace veriz
