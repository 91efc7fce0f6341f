// The error kinds of BLS decoding and their two text forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zarn::bls {

enum class BlsErrorKind : uint8_t {
  SecretKeyGroupOrder,
  G1NotCanonical,
  G1InfinityInvalidBits,
  G1InfinityNotZero,
  InvalidPublicKey,  // carries the blst status code
  InvalidSignature,  // carries the blst status code
};

// blst's status codes, by blst's own numbers (BLST_SUCCESS is 0, and so on in this order);
// a code past these is kept by its number.
enum class BlstStatus : int {
  Success,
  BadEncoding,
  PointNotOnCurve,
  PointNotInGroup,
  AggrTypeMismatch,
  VerifyFail,
  PkIsInfinity,
  BadScalar,
};

// A plain value: the kind and, for InvalidPublicKey and InvalidSignature, blst's status code.
struct BlsError {
  BlsErrorKind kind;
  BlstStatus code = BlstStatus::Success;

  static BlsError invalid_public_key(BlstStatus c) noexcept { return {BlsErrorKind::InvalidPublicKey, c}; }
  static BlsError invalid_signature(BlstStatus c) noexcept { return {BlsErrorKind::InvalidSignature, c}; }

  // Appends the Debug form: the variant name, and for the two coded variants the code's name in
  // parentheses, e.g. "InvalidSignature(BLST_BAD_ENCODING)".
  void debug_fmt(std::string& sink) const;
  // Appends the Display text, e.g. "Signature is invalid (BLST ERROR: BLST_BAD_ENCODING)".
  void display_fmt(std::string& sink) const;
  std::string debug_text() const;
  std::string display_text() const;
  // "BLS Error " + the Debug form: the message of the ValueError raised for JSON input and for
  // the unchecked decoders. Wire parsing reports display_text() instead.
  std::string value_error_text() const;

  friend bool operator==(const BlsError&, const BlsError&) = default;
};

// The name of a blst status code, e.g. "BLST_POINT_NOT_ON_CURVE"; a code past the eight this blst
// version has prints as "BLST_ERROR(<number>)".
std::string blst_error_name(BlstStatus code);

}  // namespace zarn::bls
