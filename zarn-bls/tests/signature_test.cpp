/*
 * Checks 96-byte compressed G2 signatures: decoding with and without the subgroup step, the text
 * and wire forms, addition, and hashing messages to G2. The decoding table gives one expected blst
 * status per decoder, and accepted inputs must encode back to the same bytes. Later tests build
 * their points from the generator, the default identity or a hashed message, and keep no state
 * between them.
 */
#include "zarn/bls/signature.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "test_util.h"

namespace {

using namespace zarn::bls;
using zarn::bls::test::as_bytes;
using zarn::bls::test::hex;
using zarn::bls::test::unhex_array;

using Bytes96 = std::array<uint8_t, 96>;

// The 94 bytes between the first and the last stay zero.
Bytes96 pattern(uint8_t first, uint8_t last = 0) {
  Bytes96 b{};
  b[0] = first;
  b[95] = last;
  return b;
}

constexpr const char* kGeneratorHex =
    "93e02b6052719f607dacd3a088274f65596bd0d09920b61ab5da61bbdc7f5049334cf11213945d57e5ac7d055d042b7e"
    "024aa2b2f08f0a91260805272dc51051c6e47ad4fa403b02b4510b647ae3d1770bac0326a805bbefd48056c8c121bdb8";
// The modulus p without flag bits, so that it can fill either half of an encoding.
constexpr const char* kP =
    "1a0111ea397fe69a4b1ba7b6434bacd764774b84f38512bf6730d2a0f6b0f6241eabfffeb153ffffb9feffffffffaaab";

TEST(Signature, DecodingChain) {
  struct Case {
    const char* what;
    Bytes96 bytes;
    std::optional<BlstStatus> checked;
    std::optional<BlstStatus> unchecked;
  };
  // The imaginary half of x comes first and carries the flags in its top byte, so setting 0x80
  // turns 1a into 9a. The real half fills bytes 48 to 95 and has no flags. Each half must be below
  // p by itself.
  Bytes96 x1_is_p = unhex_array<96>(std::string(kP) + std::string(96, '0'));
  x1_is_p[0] |= 0x80;
  Bytes96 x0_is_p = unhex_array<96>(std::string(96, '0') + kP);
  x0_is_p[0] = 0x80;
  Bytes96 outside_g2 = pattern(0x80, 0x02);  // x = 2: on the curve, not in G2
  // Unlike in G1, x = 0 needs no rule of its own: y^2 = 4 + 4i has no root, so the curve step
  // refuses it. The row for x = 2 is the only one where the decoders disagree, and its subgroup
  // failure is reported as PointNotOnCurve.
  const Case cases[] = {
      {"identity", pattern(0xc0), std::nullopt, std::nullopt},
      {"all zero: compression bit clear", pattern(0x00), BlstStatus::BadEncoding, BlstStatus::BadEncoding},
      {"infinity with the sign bit", pattern(0xe0), BlstStatus::BadEncoding, BlstStatus::BadEncoding},
      {"infinity with a non-zero last byte", pattern(0xc0, 0x01), BlstStatus::BadEncoding, BlstStatus::BadEncoding},
      {"infinity with a stray low bit", pattern(0xc1), BlstStatus::BadEncoding, BlstStatus::BadEncoding},
      {"imaginary half of x = p", x1_is_p, BlstStatus::BadEncoding, BlstStatus::BadEncoding},
      {"real half of x = p", x0_is_p, BlstStatus::BadEncoding, BlstStatus::BadEncoding},
      {"x = 0, not on the curve", pattern(0x80), BlstStatus::PointNotOnCurve, BlstStatus::PointNotOnCurve},
      {"x = 2, on the curve outside G2", outside_g2, BlstStatus::PointNotOnCurve, std::nullopt},
      {"generator", unhex_array<96>(kGeneratorHex), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    auto checked = Signature::from_bytes(c.bytes);
    auto unchecked = Signature::from_bytes_unchecked(c.bytes);
    EXPECT_EQ(checked.ok(), !c.checked.has_value()) << c.what;
    EXPECT_EQ(unchecked.ok(), !c.unchecked.has_value()) << c.what;
    if (c.checked && !checked.ok()) {
      EXPECT_EQ(checked.error(), BlsError::invalid_signature(*c.checked)) << c.what;
    }
    if (c.unchecked && !unchecked.ok()) {
      EXPECT_EQ(unchecked.error(), BlsError::invalid_signature(*c.unchecked)) << c.what;
    }
    if (checked.ok()) {
      EXPECT_EQ(checked->to_bytes(), c.bytes) << c.what;
    }
    if (unchecked.ok()) {
      EXPECT_EQ(unchecked->to_bytes(), c.bytes) << c.what;
    }
  }
  auto loose = Signature::from_bytes_unchecked(outside_g2);
  ASSERT_TRUE(loose.ok());
  // Skipping the subgroup step leaves it to the caller, and is_valid still catches the point
  // afterwards.
  EXPECT_FALSE(loose->is_valid());
  EXPECT_EQ(Signature::from_bytes(pattern(0)).error().value_error_text(),
            "BLS Error InvalidSignature(BLST_BAD_ENCODING)");
}

TEST(Signature, IdentityAndGenerator) {
  Signature id;
  EXPECT_TRUE(id.is_valid());
  EXPECT_EQ(id.to_bytes(), pattern(0xc0));
  EXPECT_EQ(*Signature::from_bytes(pattern(0xc0)), id);
  Signature g = Signature::generator();
  EXPECT_EQ(g.format_hex(), kGeneratorHex);
  EXPECT_EQ(g.to_hex_json(), std::string("0x") + kGeneratorHex);
  EXPECT_EQ(hex(g.get_hash()), "2b3d241f6151e67cff8f054ea755bb72757b360f1a7754dd94af714b0cbf7f48");
  std::vector<uint8_t> wire;
  g.stream(wire);
  // The wire form is the 96 bytes alone, without a length prefix.
  EXPECT_EQ(hex(wire), kGeneratorHex);
}

TEST(Signature, Addition) {
  Signature g = Signature::generator();
  Signature s = g;
  s.add_assign(Signature());
  EXPECT_EQ(s, g);
  Signature doubled = g;
  // The argument is the object itself, so this covers both overlapping operands and the doubling
  // case of addition.
  doubled.add_assign(doubled);
  EXPECT_EQ(doubled, g + g);
  EXPECT_FALSE(doubled == g);
  EXPECT_TRUE(doubled.is_valid());
  auto b = doubled.to_bytes();
  b[0] ^= 0x20;  // the negation
  EXPECT_TRUE((doubled + *Signature::from_bytes(b)).is_identity());
}

TEST(Signature, HashToG2UsesAugTagWithoutPrefix) {
  // Building the string from the explicit size shows that the size leaves out a terminator, which
  // would otherwise become part of the tag.
  EXPECT_EQ(std::string(kAugSchemeDstText, kAugSchemeDstSize), "BLS_SIG_BLS12381G2_XMD:SHA-256_SSWU_RO_AUG_");
  // Even the empty message maps to a real point in G2, not to the identity.
  Signature h = hash_message_to_g2({});
  EXPECT_FALSE(h.is_identity());
  EXPECT_TRUE(h.is_valid());
  EXPECT_EQ(h, hash_message_to_g2({}));
  EXPECT_EQ(h, hash_to_g2({}, as_bytes("BLS_SIG_BLS12381G2_XMD:SHA-256_SSWU_RO_AUG_")));
  // Only the tag differs here, so the same message gives unrelated points under different schemes.
  EXPECT_FALSE(h == hash_to_g2({}, as_bytes("BLS_SIG_BLS12381G2_XMD:SHA-256_SSWU_RO_POP_")));
  EXPECT_FALSE(hash_message_to_g2(as_bytes("a")) == hash_message_to_g2(as_bytes("b")));
}

}  // namespace
