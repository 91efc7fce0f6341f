/*
 * Pins the exact wording of errors and the order in which faults in JSON hex text are reported.
 * The first tests cover the error texts and the bare hex decoders. The last goes through the
 * from_json_text readers of the key and signature types, where bad digits and wrong lengths show
 * up as decoder messages and a well-formed but unacceptable value shows up as a "BLS Error" text.
 */
#include "zarn/bls/error.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "zarn/bls/text_forms.h"

namespace {

using zarn::bls::BlsError;
using zarn::bls::BlstStatus;
using zarn::bls::BlsErrorKind;

// The debug form is the kind's name, followed by the blst status in parentheses for the public key
// and signature cases. The display form is a sentence, and value_error_text() builds on the debug
// form: "BLS Error G1NotCanonical".
TEST(BlsError, DebugAndDisplayTexts) {
  struct Case {
    BlsError error;
    const char* debug;
    const char* display;
  };
  const Case cases[] = {
      {{BlsErrorKind::SecretKeyGroupOrder},
       "SecretKeyGroupOrder",
       "SecretKey byte data must be less than the group order"},
      {{BlsErrorKind::G1NotCanonical}, "G1NotCanonical", "Given G1 infinity element must be canonical"},
      {{BlsErrorKind::G1InfinityInvalidBits},
       "G1InfinityInvalidBits",
       "Given G1 non-infinity element must start with 0b10"},
      {{BlsErrorKind::G1InfinityNotZero}, "G1InfinityNotZero", "G1 non-infinity element can't have only zeros"},
      {BlsError::invalid_public_key(BlstStatus::PointNotOnCurve), "InvalidPublicKey(BLST_POINT_NOT_ON_CURVE)",
       "PublicKey is invalid (BLST ERROR: BLST_POINT_NOT_ON_CURVE)"},
      {BlsError::invalid_signature(BlstStatus::BadEncoding), "InvalidSignature(BLST_BAD_ENCODING)",
       "Signature is invalid (BLST ERROR: BLST_BAD_ENCODING)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.debug_text(), c.debug);
    EXPECT_EQ(c.error.display_text(), c.display);
    EXPECT_EQ(c.error.value_error_text(), std::string("BLS Error ") + c.debug);
  }
}

TEST(BlsError, CodeNamesFollowBlstOrder) {
  const char* names[] = {"BLST_SUCCESS",
                         "BLST_BAD_ENCODING",
                         "BLST_POINT_NOT_ON_CURVE",
                         "BLST_POINT_NOT_IN_GROUP",
                         "BLST_AGGR_TYPE_MISMATCH",
                         "BLST_VERIFY_FAIL",
                         "BLST_PK_IS_INFINITY",
                         "BLST_BAD_SCALAR"};
  // Casts the numbers 0 to 7 to the enum, so BlstStatus must keep blst's numeric order; a
  // reordered enumerator would give a status the wrong name.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(zarn::bls::blst_error_name(static_cast<BlstStatus>(i)), names[i]);
}

// The text branch of the JSON reader: optional lowercase "0x", hex of either case, exact length.
TEST(JsonHexText, Decoding) {
  // 96 digits make 48 bytes of 0xaa, the value checked in the accepted cases.
  const std::string digits96(96, 'a');
  struct Case {
    std::string text;
    const char* message;  // nullptr: accepted
  };
  const Case cases[] = {
      {"0x", "PublicKey, invalid length 0 expected 48"},
      {"", "PublicKey, invalid length 0 expected 48"},
      {digits96, nullptr},
      {"0x" + digits96, nullptr},
      {"0x" + std::string(96, 'A'), nullptr},
      {"0X" + digits96, "invalid hex"},
      {std::string(95, 'a'), "invalid hex"},
      {"0x" + std::string(94, 'a'), "PublicKey, invalid length 47 expected 48"},
      {"0x" + std::string(98, 'a'), "PublicKey, invalid length 49 expected 48"},
      {" 0x" + digits96, "invalid hex"},
      {"0x" + digits96 + " ", "invalid hex"},
      {"0x" + std::string(96, 'g'), "invalid hex"},
      // A bad character decides even when the length is also wrong.
      {"0x" + std::string(10, 'a') + "zz", "invalid hex"},
  };
  for (const Case& c : cases) {
    std::array<uint8_t, 48> out{};
    // 0x55 differs from the 0xaa of a successful decode, so both a missing write and a write by a
    // failed decode are noticed.
    out.fill(0x55);
    auto r = zarn::bls::decode_bls_hex_text(c.text, out, "PublicKey");
    if (c.message == nullptr) {
      ASSERT_TRUE(r.ok()) << c.text;
      for (uint8_t b : out) EXPECT_EQ(b, 0xaa);
    } else {
      // Ends the test if the text was accepted, because the next line reads error(), which needs a
      // failed result.
      ASSERT_FALSE(r.ok()) << c.text;
      EXPECT_EQ(r.error().message(), c.message) << c.text;
      for (uint8_t b : out) EXPECT_EQ(b, 0x55) << "failed decode wrote its output";
    }
  }
}

TEST(JsonHexText, Messages) {
  EXPECT_EQ(zarn::bls::invalid_length_message("PrivateKey", 31, 32), "PrivateKey, invalid length 31 expected 32");
  EXPECT_EQ(zarn::bls::invalid_input_type_message("PublicKey"), "invalid input type for PublicKey");
  std::array<uint8_t, 4> out{};
  // Eight digits would fit the four-byte buffer, so the uppercase X is the only thing that can
  // make this fail.
  auto r = zarn::bls::decode_prefixed_hex_text("0X00000000", out, "GTElement");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "bytes object is expected to start with 0x");
}

}  // namespace

#include "zarn/bls/public_key.h"
#include "zarn/bls/secret_key.h"
#include "zarn/bls/signature.h"

namespace {

// The text branch of each value's JSON reader, down to the ValueError message.
TEST(JsonText, ValuesAndMessages) {
  using namespace zarn::bls;
  const std::string g1 = PublicKey::generator().format_hex();
  EXPECT_EQ(*PublicKey::from_json_text(g1), PublicKey::generator());
  EXPECT_EQ(*PublicKey::from_json_text("0x" + g1), PublicKey::generator());
  // A bare prefix counts as an empty value and fails on its length, not on its prefix.
  EXPECT_EQ(PublicKey::from_json_text("0x").error(), "PublicKey, invalid length 0 expected 48");
  // 96 zeros are valid hex of the right length, so the text decoder accepts them and the refusal
  // comes from the point decoder: the first byte lacks the leading 0b10 of a compressed finite
  // point.
  EXPECT_EQ(PublicKey::from_json_text(std::string(96, '0')).error(), "BLS Error G1InfinityInvalidBits");
  EXPECT_EQ(PublicKey::from_json_text("0X" + g1).error(), "invalid hex");

  const std::string g2 = Signature::generator().to_hex_json();
  EXPECT_EQ(*Signature::from_json_text(g2), Signature::generator());
  // Zeros again pass the text stage, but for a signature the refusal is reported with a blst
  // status instead of a G1-specific kind.
  EXPECT_EQ(Signature::from_json_text("0x" + std::string(192, '0')).error(),
            "BLS Error InvalidSignature(BLST_BAD_ENCODING)");
  EXPECT_EQ(Signature::from_json_text("0x00").error(), "Signature, invalid length 1 expected 96");

  // The group order itself, the smallest number that is too large for a secret key; with or
  // without the prefix it must be refused.
  const std::string r = "73eda753299d7d483339d80809a1d80553bda402fffe5bfeffffffff00000001";
  EXPECT_EQ(SecretKey::from_json_text(r).error(), "BLS Error SecretKeyGroupOrder");
  EXPECT_EQ(SecretKey::from_json_text("0x" + r).error(), "BLS Error SecretKeyGroupOrder");
  // 62 digits are 31 bytes. The length message calls the type PrivateKey, although the class is
  // SecretKey.
  EXPECT_EQ(SecretKey::from_json_text("0x" + std::string(62, '0')).error(),
            "PrivateKey, invalid length 31 expected 32");
  SecretKey k = SecretKey::from_seed(std::vector<uint8_t>(32, 4));
  // The secret key's JSON form is an object whose text() has to be asked for, unlike the string
  // that Signature returns.
  EXPECT_EQ(*SecretKey::from_json_text(k.to_hex_json().text()), k);
}

}  // namespace
