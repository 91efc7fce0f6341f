/*
 * Checks how 48-byte compressed G1 public keys are decoded, encoded, added, compared and hashed. A
 * table drives the checked and the unchecked decoder over the same inputs, so the one case where
 * they differ shows what the subgroup step adds. The remaining tests start from the identity or
 * the generator and build other points by addition, because sums carry projective coordinates that
 * decoded points do not. Tests share no state and may run in any order.
 */
#include "zarn/bls/public_key.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "test_util.h"

namespace {

using namespace zarn::bls;
using zarn::bls::test::hex;
using zarn::bls::test::unhex_array;

using Bytes48 = std::array<uint8_t, 48>;

// With a non-zero `fill`, a `last` of 0 means "same as the fill": pattern(0x9f, 0, 0xff) is 9f
// followed by 47 bytes of ff. With the default fill, `last` is stored as given.
Bytes48 pattern(uint8_t first, uint8_t last = 0, uint8_t fill = 0) {
  Bytes48 b;
  b.fill(fill);
  b[0] = first;
  b[47] = last == 0 && fill != 0 ? fill : last;
  return b;
}

constexpr const char* kGeneratorHex =
    "97f1d3a73197d7942695638c4fa9ac0fc3688c4f9774b905a14e3a3f171bac586c55e83ff97a1aeffb3af00adb22c6bb";
// The field modulus p with the compression flag set: x not below p.
constexpr const char* kXIsPHex =
    "9a0111ea397fe69a4b1ba7b6434bacd764774b84f38512bf6730d2a0f6b0f6241eabfffeb153ffffb9feffffffffaaab";

// Every step of the decoding chain, in order, with the error it gives; `unchecked` is the result of
// the decoder without the subgroup step (nullopt: accepted).
TEST(PublicKey, DecodingChain) {
  struct Case {
    const char* what;
    Bytes48 bytes;
    std::optional<BlsError> checked;
    std::optional<BlsError> unchecked;
  };
  const BlsError not_canonical{BlsErrorKind::G1NotCanonical};
  const BlsError invalid_bits{BlsErrorKind::G1InfinityInvalidBits};
  const BlsError not_zero{BlsErrorKind::G1InfinityNotZero};
  const BlsError bad_encoding = BlsError::invalid_public_key(BlstStatus::BadEncoding);
  const BlsError not_on_curve = BlsError::invalid_public_key(BlstStatus::PointNotOnCurve);
  // The top three bits of byte 0 are flags: 0x80 compressed, 0x40 infinity, 0x20 sign; the low
  // five belong to x. The x = 0 rows are refused even by the unchecked decoder, although y = 2
  // solves y^2 = x^3 + 4 there. Bytes 0x81 and 0xbf get the same error, so the low five bits do
  // not rescue an otherwise zero x.
  const Case cases[] = {
      {"identity", pattern(0xc0), std::nullopt, std::nullopt},
      {"infinity with a non-zero last byte", pattern(0xc0, 0x01), not_canonical, not_canonical},
      {"infinity with the sign bit", pattern(0xe0), not_canonical, not_canonical},
      {"first byte ff", pattern(0xff), not_canonical, not_canonical},
      {"all zero", pattern(0x00), invalid_bits, invalid_bits},
      {"infinity flag without compression", pattern(0x40), invalid_bits, invalid_bits},
      {"no flags, non-zero x", pattern(0x17, 0x01), invalid_bits, invalid_bits},
      {"x = 0", pattern(0x80), not_zero, not_zero},
      {"x = 0 with stray low bits of byte 0", pattern(0x81), not_zero, not_zero},
      {"x = 0 with the sign bit", pattern(0xa0), not_zero, not_zero},
      {"x = 0 with bits 0..4 all set", pattern(0xbf), not_zero, not_zero},
      {"x far above p", pattern(0x9f, 0, 0xff), bad_encoding, bad_encoding},
      {"x = p", unhex_array<48>(kXIsPHex), bad_encoding, bad_encoding},
      {"x = 1, not on the curve", pattern(0x80, 0x01), not_on_curve, not_on_curve},
      {"x = 4, on the curve outside G1", pattern(0x80, 0x04), not_on_curve, std::nullopt},
      {"generator", unhex_array<48>(kGeneratorHex), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    auto checked = PublicKey::from_bytes(c.bytes);
    auto unchecked = PublicKey::from_bytes_unchecked(c.bytes);
    EXPECT_EQ(checked.ok(), !c.checked.has_value()) << c.what;
    EXPECT_EQ(unchecked.ok(), !c.unchecked.has_value()) << c.what;
    // Errors are compared only when the result really is one; a wrong accept or refuse has already
    // been reported by the two checks above.
    if (c.checked && !checked.ok()) {
      EXPECT_EQ(checked.error(), *c.checked) << c.what;
    }
    if (c.unchecked && !unchecked.ok()) {
      EXPECT_EQ(unchecked.error(), *c.unchecked) << c.what;
    }
    // Every accepted input is canonical.
    if (checked.ok()) {
      EXPECT_EQ(checked->to_bytes(), c.bytes) << c.what;
    }
    if (unchecked.ok()) {
      EXPECT_EQ(unchecked->to_bytes(), c.bytes) << c.what;
    }
  }
}

TEST(PublicKey, OutsideSubgroupIsNotValid) {
  auto p = PublicKey::from_bytes_unchecked(pattern(0x80, 0x04));
  ASSERT_TRUE(p.ok());
  EXPECT_FALSE(p->is_valid());
  // A point on the curve but outside G1 is reported with the same status as a point off the curve,
  // so the text cannot tell the two apart.
  EXPECT_EQ(PublicKey::from_bytes(pattern(0x80, 0x04)).error().display_text(),
            "PublicKey is invalid (BLST ERROR: BLST_POINT_NOT_ON_CURVE)");
}

TEST(PublicKey, Identity) {
  PublicKey id;
  EXPECT_TRUE(id.is_valid());
  EXPECT_TRUE(id.is_identity());
  EXPECT_EQ(id.to_bytes(), pattern(0xc0));
  EXPECT_EQ(id.format_hex(), "c0" + std::string(94, '0'));
  EXPECT_EQ(*PublicKey::from_bytes(pattern(0xc0)), id);
  // Both operand orders are tried because the identity has no affine form and addition must handle
  // it on either side.
  EXPECT_EQ(id + PublicKey::generator(), PublicKey::generator());
  EXPECT_EQ(PublicKey::generator() + id, PublicKey::generator());
}

TEST(PublicKey, GeneratorForms) {
  PublicKey g = PublicKey::generator();
  EXPECT_EQ(g.format_hex(), kGeneratorHex);
  EXPECT_EQ(g.to_hex_json(), std::string("0x") + kGeneratorHex);
  // 2093959050 is 0x7ccf478a, the first four bytes of the hash below read as a big-endian number.
  EXPECT_EQ(g.fingerprint(), 2093959050u);
  EXPECT_EQ(hex(g.get_hash()), "7ccf478a431837728dcec3461f4f53b8749cdc4e03496dcaed459dea82b82eb8");
  zarn::Sha256 state;
  g.update_digest(state);
  EXPECT_EQ(state.finalize(), g.get_hash());
  // Starting with one byte shows that stream appends: 1 + 48 = 49, with no length prefix, and the
  // key is read back from offset 1.
  std::vector<uint8_t> wire = {0x01};
  g.stream(wire);
  ASSERT_EQ(wire.size(), 49u);
  EXPECT_EQ(*PublicKey::from_bytes(std::span<const uint8_t, 48>(wire.data() + 1, 48)), g);
}

// Flipping the sign bit of a valid key gives its negation, which is valid too.
TEST(PublicKey, SignBitFlipNegates) {
  PublicKey g = PublicKey::generator();
  PublicKey g3 = g + g + g;
  for (const PublicKey& p : {g, g3}) {
    auto b = p.to_bytes();
    // The sign bit chooses between the roots y and -y for the same x. For the generator, byte 0
    // goes from 0x97 to 0xb7.
    b[0] ^= 0x20;
    auto neg = PublicKey::from_bytes(b);
    ASSERT_TRUE(neg.ok());
    EXPECT_TRUE(neg->is_valid());
    EXPECT_FALSE(*neg == p);
    EXPECT_TRUE((p + *neg).is_identity());
  }
}

// Equality is of group elements, not of projective coordinates.
TEST(PublicKey, EqualityIgnoresRepresentation) {
  PublicKey g = PublicKey::generator();
  PublicKey doubled = g + g;  // Z is no longer one
  // Encoding has to divide Z out, so the decoded point holds other coordinates than `doubled` for
  // the same group element; comparing the fields directly would call them different.
  auto decoded = PublicKey::from_bytes(doubled.to_bytes());
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(*decoded, doubled);
  EXPECT_FALSE(*decoded == g);
}

}  // namespace
