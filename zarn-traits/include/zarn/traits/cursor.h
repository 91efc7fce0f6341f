// ParseCursor and read_bytes: the read position of one parse.
//
// Contract: a cursor borrows `data` (length bytes) for the duration of one parse; `position` only
// grows and never exceeds `length`. read_bytes(c, n) either returns the n bytes at the position
// (borrowed from the input) and advances by n, or fails with UnexpectedEndOfBuffer and leaves the
// position unchanged. Every primitive parse reads through it, so no parse looks past the input.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "zarn/traits/error.h"

namespace zarn {

struct ParseCursor {
  const uint8_t* data = nullptr;
  uint64_t length = 0;
  uint64_t position = 0;
  // The error of a failed in-place read (read_into); empty otherwise.
  std::optional<StreamableError> failure;

  ParseCursor() = default;
  explicit ParseCursor(std::span<const uint8_t> input) noexcept : data(input.data()), length(input.size()) {}

  uint64_t remaining() const noexcept { return length - position; }
  bool at_end() const noexcept { return position == length; }
  // Records the error of an in-place read and returns false, for `return c.fail(...)`. Assigned,
  // not emplaced: with emplace gcc loses track of the engaged flag and warns that the error may be
  // used uninitialized wherever a cursor is destroyed.
  bool fail(StreamableError e) noexcept {
    failure = std::move(e);
    return false;
  }
  StreamableError take_failure() noexcept {
    StreamableError e = std::move(*failure);
    failure.reset();
    return e;
  }
};

// Always inlined: every fixed-size field read goes through it, and a call per field costs more
// than the read.
[[gnu::always_inline]] inline ParseResult<std::span<const uint8_t>> read_bytes(ParseCursor& c, uint64_t n) noexcept {
  if (c.length - c.position < n) return Err(StreamableError(StreamableError::Kind::UnexpectedEndOfBuffer));
  std::span<const uint8_t> out(c.data + c.position, size_t(n));
  c.position += n;
  return out;
}

}  // namespace zarn
