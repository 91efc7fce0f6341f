// The text forms shared by the BLS values: decoding of JSON hex text into a fixed number of bytes,
// and the messages of the JSON readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "zarn/platform/result.h"

namespace zarn::bls {

enum class JsonBytesErrorKind : uint8_t {
  InvalidHex,     // odd length, or a character that is not a hex digit
  InvalidLength,  // decoded to a byte count other than the expected one
  MissingPrefix,  // the pairing-result reader requires "0x"
};

// A failed JSON byte read. `type_name` points at static text (the caller's "PublicKey", ...).
struct JsonBytesError {
  JsonBytesErrorKind kind;
  size_t found = 0;
  size_t expected = 0;
  std::string_view type_name;

  // The ValueError message: "invalid hex", "<T>, invalid length <found> expected <N>", or
  // "bytes object is expected to start with 0x".
  std::string message() const;
  friend bool operator==(const JsonBytesError&, const JsonBytesError&) = default;
};

// Reads the text branch of a BLS value's JSON input into `out` (exactly out.size() bytes): an
// optional lowercase "0x" prefix is dropped, then every remaining character must be a hex digit of
// either case and their count even ("invalid hex" otherwise), and the decoded count must equal
// out.size() (the invalid-length error naming `type_name` otherwise). Nothing is trimmed. `out`
// is written only on success, so a secret never lands in a buffer the caller does not own.
Result<void, JsonBytesError> decode_bls_hex_text(std::string_view text, std::span<uint8_t> out,
                                                 std::string_view type_name) noexcept;

// As decode_bls_hex_text, but the "0x" prefix is required (MissingPrefix without it): the reader of
// pairing results.
Result<void, JsonBytesError> decode_prefixed_hex_text(std::string_view text, std::span<uint8_t> out,
                                                      std::string_view type_name) noexcept;

// "<T>, invalid length <found> expected <expected>": also the message for a byte sequence of the
// wrong length in the sequence branch of the JSON reader.
std::string invalid_length_message(std::string_view type_name, size_t found, size_t expected);
// "invalid input type for <T>": the TypeError of the JSON reader for input that is neither text
// nor a sequence of byte values.
std::string invalid_input_type_message(std::string_view type_name);

}  // namespace zarn::bls
