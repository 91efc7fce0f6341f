// StreamableError: the error value of every wire-form operation.
//
// Contract: a kind (tags 0..8, fixed by the wire format) and, for CustomMessage only, an owned
// text. message() is the display text, exactly as peers and callers see it; the binding turns
// an error into a Python ValueError whose only argument is message(). Errors are plain values:
// copying and comparing them is cheap for kinds 0..7 (no allocation). The custom text sits behind
// a pointer, so an error is two words and moving one (and every ParseResult holding one) is a
// couple of stores on the parse paths.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "zarn/platform/result.h"

namespace zarn {

enum class StreamableErrorKind : uint8_t {
  InvalidBoolEncoding = 0,
  InvalidOptionalEncoding = 1,
  UnexpectedEndOfBuffer = 2,
  InvalidStringEncoding = 3,
  InputBufferTooLarge = 4,
  SequenceTooLarge = 5,
  InvalidEnumValue = 6,
  InvalidKespSerialization = 7,
  CustomMessage = 8,
};

class StreamableError {
 public:
  using Kind = StreamableErrorKind;

  // Implicit so that `return Err(StreamableError::Kind::...)` reads naturally.
  StreamableError(Kind kind) noexcept : kind_(kind) {}  // NOLINT(implicit)
  // A CustomMessage carrying `text` (the BLS element parsers report through it).
  static StreamableError custom(std::string text) {
    StreamableError e(Kind::CustomMessage);
    e.text_ = std::make_unique<const std::string>(std::move(text));
    return e;
  }

  StreamableError(const StreamableError& other)
      : kind_(other.kind_), text_(other.text_ ? std::make_unique<const std::string>(*other.text_) : nullptr) {}
  StreamableError(StreamableError&& other) noexcept = default;
  StreamableError& operator=(const StreamableError& other) {
    if (this != &other) *this = StreamableError(other);
    return *this;
  }
  StreamableError& operator=(StreamableError&& other) noexcept = default;
  ~StreamableError() = default;

  Kind kind() const noexcept { return kind_; }
  uint8_t tag() const noexcept { return uint8_t(kind_); }
  // The display text: the fixed text of kinds 0..7, the carried text of CustomMessage.
  std::string_view message() const noexcept;

  friend bool operator==(const StreamableError& a, const StreamableError& b) noexcept {
    return a.kind_ == b.kind_ && a.custom_text() == b.custom_text();
  }
  friend bool operator==(const StreamableError& a, Kind k) noexcept { return a.kind_ == k; }

 private:
  // The carried text; empty for kinds 0..7.
  std::string_view custom_text() const noexcept { return text_ ? std::string_view(*text_) : std::string_view(); }

  Kind kind_;
  std::unique_ptr<const std::string> text_;
};

// The fixed display text of a kind ("" for CustomMessage, whose text is its own).
std::string_view streamable_error_text(StreamableErrorKind kind) noexcept;

template <typename T>
using ParseResult = Result<T, StreamableError>;
using StreamResult = Result<void, StreamableError>;

}  // namespace zarn
