/*
 * Turns BLS errors into text in two styles: a debug form that names the error kind and a display
 * form that is a sentence. Both append to a caller's string and share append_code for the blst
 * status, and the *_text methods wrap them in a fresh string.
 */
#include "zarn/bls/error.h"

#include "blst_access.h"

namespace zarn::bls {
namespace {

// Indexed by the numeric status, so the order must follow the BlstStatus values, which
// blst_access.h pins to blst's own.
constexpr std::string_view kCodeNames[] = {
    "BLST_SUCCESS",
    "BLST_BAD_ENCODING",
    "BLST_POINT_NOT_ON_CURVE",
    "BLST_POINT_NOT_IN_GROUP",
    "BLST_AGGR_TYPE_MISMATCH",
    "BLST_VERIFY_FAIL",
    "BLST_PK_IS_INFINITY",
    "BLST_BAD_SCALAR",
};

void append_code(std::string& sink, BlstStatus code) {
  auto v = static_cast<uint32_t>(code);
  // A value past the table prints as its number: 8 becomes "BLST_ERROR(8)".
  if (v < std::size(kCodeNames)) {
    sink += kCodeNames[v];
  } else {
    sink += "BLST_ERROR(";
    sink += std::to_string(v);
    sink += ')';
  }
}

}  // namespace

std::string blst_error_name(BlstStatus code) {
  std::string s;
  append_code(s, code);
  return s;
}

void BlsError::debug_fmt(std::string& sink) const {
  // Kinds without a blst status return at once. The two that carry one break out to the shared
  // tail, giving for example "InvalidSignature(BLST_BAD_ENCODING)".
  switch (kind) {
    case BlsErrorKind::SecretKeyGroupOrder:
      sink += "SecretKeyGroupOrder";
      return;
    case BlsErrorKind::G1NotCanonical:
      sink += "G1NotCanonical";
      return;
    case BlsErrorKind::G1InfinityInvalidBits:
      sink += "G1InfinityInvalidBits";
      return;
    case BlsErrorKind::G1InfinityNotZero:
      sink += "G1InfinityNotZero";
      return;
    case BlsErrorKind::InvalidPublicKey:
      sink += "InvalidPublicKey(";
      break;
    case BlsErrorKind::InvalidSignature:
      sink += "InvalidSignature(";
      break;
  }
  append_code(sink, code);
  sink += ')';
}

void BlsError::display_fmt(std::string& sink) const {
  // Split as in debug_fmt: only the two kinds that break out reach the code and the closing
  // parenthesis.
  switch (kind) {
    case BlsErrorKind::SecretKeyGroupOrder:
      sink += "SecretKey byte data must be less than the group order";
      return;
    case BlsErrorKind::G1NotCanonical:
      sink += "Given G1 infinity element must be canonical";
      return;
    case BlsErrorKind::G1InfinityInvalidBits:
      sink += "Given G1 non-infinity element must start with 0b10";
      return;
    case BlsErrorKind::G1InfinityNotZero:
      sink += "G1 non-infinity element can't have only zeros";
      return;
    case BlsErrorKind::InvalidPublicKey:
      sink += "PublicKey is invalid (BLST ERROR: ";
      break;
    case BlsErrorKind::InvalidSignature:
      sink += "Signature is invalid (BLST ERROR: ";
      break;
  }
  append_code(sink, code);
  sink += ')';
}

std::string BlsError::debug_text() const {
  std::string s;
  debug_fmt(s);
  return s;
}

std::string BlsError::display_text() const {
  std::string s;
  display_fmt(s);
  return s;
}

// Built on the debug form, not the display sentence, for example "BLS Error G1NotCanonical".
std::string BlsError::value_error_text() const {
  std::string s = "BLS Error ";
  debug_fmt(s);
  return s;
}

}  // namespace zarn::bls
