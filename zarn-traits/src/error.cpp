/*
 * Gives each error kind its fixed English text, and lets an error that carries its own text return
 * that instead.
 */
#include "zarn/traits/error.h"

namespace zarn {

std::string_view streamable_error_text(StreamableErrorKind kind) noexcept {
  switch (kind) {
    case StreamableErrorKind::InvalidBoolEncoding: return "invalid bool encoding";
    case StreamableErrorKind::InvalidOptionalEncoding: return "invalid optional encoding";
    case StreamableErrorKind::UnexpectedEndOfBuffer: return "unexpected end of buffer";
    case StreamableErrorKind::InvalidStringEncoding: return "invalid string encoding";
    case StreamableErrorKind::InputBufferTooLarge: return "input buffer too large";
    case StreamableErrorKind::SequenceTooLarge: return "sequence too large";
    case StreamableErrorKind::InvalidEnumValue: return "invalid enum value";
    case StreamableErrorKind::InvalidKespSerialization: return "invalid KESP serialization";
    // The text lives in the error object, not here: message() tests for this kind first and
    // returns custom_text().
    case StreamableErrorKind::CustomMessage: return "";
  }
  // Reached when kind holds a value no case names; the text is then empty.
  return "";
}

std::string_view StreamableError::message() const noexcept {
  return kind_ == Kind::CustomMessage ? custom_text() : streamable_error_text(kind_);
}

}  // namespace zarn
