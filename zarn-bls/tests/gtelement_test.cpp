/*
 * Checks pairing results by their algebra, by their byte form and by the JSON reader. Identity
 * inputs fix the value of one, and bilinearity ties pairing to point addition and to signing. The
 * byte tests show that a GTElement is carried as raw bytes without validation, so reading,
 * streaming and hashing all work on the same 576 bytes.
 */
#include "zarn/bls/gtelement.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "blst_access.h"
#include "test_util.h"
#include "zarn/bls/aug_scheme.h"

namespace {

using namespace zarn::bls;
using zarn::bls::test::hex;

constexpr const char* kOneHead =
    "fdff02000000097602000cc40b00f4ebba58c7535798485f455752705358ce776dec56a2971a075c93e480fac35ef615";

TEST(GTElement, IdentityPairingsGiveOne) {
  // The head gives 48 bytes and the zeros 528, together the 576 bytes of an element.
  const std::string one_hex = kOneHead + std::string(2 * 528, '0');
  EXPECT_EQ(GTElement::one().format_hex(), one_hex);
  const GTElement results[] = {
      GTElement::pairing(PublicKey(), Signature::generator()),
      GTElement::pairing(PublicKey::generator(), Signature()),
      GTElement::pairing(PublicKey(), Signature()),
  };
  for (const GTElement& r : results) {
    EXPECT_EQ(r.format_hex(), one_hex);
    EXPECT_EQ(hex(r.get_hash()), "1b31e4c69f85b76c53653ecb437a781bd0d06e79ddf5d4fc4a76a42877c762ac");
  }
}

TEST(GTElement, Bilinearity) {
  const PublicKey g1 = PublicKey::generator();
  const Signature g2 = Signature::generator();
  const GTElement p = GTElement::pairing(g1, g2);
  // Without this, a pairing that gave one for every input would pass the equalities below.
  EXPECT_FALSE(p == GTElement::one());
  // Doubling either point squares the result: e(2P, Q) = e(P, 2Q) = e(P, Q) * e(P, Q).
  EXPECT_EQ(GTElement::pairing(g1 + g1, g2), p * p);
  EXPECT_EQ(GTElement::pairing(g1, g2 + g2), p * p);
  EXPECT_EQ(p * GTElement::one(), p);
  GTElement q = p;
  q.mul_assign(p);
  EXPECT_EQ(q, p * p);

  // A signature's pairing with the generator equals the pairing of the key with the message hash.
  SecretKey k = SecretKey::from_seed(std::vector<uint8_t>(32, 3));
  PublicKey pk = k.public_key();
  Signature h = hash_message_to_g2(zarn::bls::test::as_bytes("m"));
  Signature sig;
  // Signs the bare hash, with no key prefix, so sig = k * h and e(g1, k * h) = e(k * g1, h).
  blst_sign_pk_in_g1(&raw(sig), &raw(h), &raw(k));
  EXPECT_EQ(GTElement::pairing(g1, sig), GTElement::pairing(pk, h));
}

TEST(GTElement, BytesAreTakenUnchanged) {
  std::array<uint8_t, 576> ff;
  ff.fill(0xff);
  // from_bytes() returns a plain value, not a Result: bytes outside the field are accepted as they
  // stand.
  GTElement x = GTElement::from_bytes(ff);
  EXPECT_EQ(x.to_bytes(), ff);
  GTElement y = x * x;  // not a field element, but multiplication still answers
  (void)y;
  GTElement p = GTElement::pairing(PublicKey::generator(), Signature::generator());
  EXPECT_EQ(GTElement::from_bytes(p.to_bytes()), p);
  std::vector<uint8_t> wire;
  p.stream(wire);
  EXPECT_EQ(hex(wire), p.format_hex());
  EXPECT_EQ(p.to_hex_json(), "0x" + p.format_hex());
  zarn::Sha256 state;
  p.update_digest(state);
  EXPECT_EQ(state.finalize(), p.get_hash());
}

// Pairings of points outside their subgroups are computed as they are.
TEST(GTElement, UncheckedPointsPair) {
  std::array<uint8_t, 48> b1{};
  // 0x80 marks a compressed point; the coordinate is big-endian, so the last byte makes x = 4.
  b1[0] = 0x80;
  b1[47] = 0x04;
  std::array<uint8_t, 96> b2{};
  b2[0] = 0x80;
  b2[95] = 0x02;
  auto p = PublicKey::from_bytes_unchecked(b1);
  auto s = Signature::from_bytes_unchecked(b2);
  ASSERT_TRUE(p.ok() && s.ok());
  // Checks that the result is repeatable; no expected value is given.
  EXPECT_EQ(GTElement::pairing(*p, *s), GTElement::pairing(*p, *s));
}

TEST(GTElement, JsonReader) {
  GTElement p = GTElement::pairing(PublicKey::generator(), Signature::generator());
  EXPECT_EQ(*GTElement::from_hex_json_text(p.to_hex_json()), p);
  std::string upper = p.to_hex_json();
  // Starts at 2 to keep the x lowercase, since the prefix is case-sensitive. The cast keeps
  // toupper's argument in its permitted range.
  for (size_t i = 2; i < upper.size(); ++i) upper[i] = char(std::toupper(static_cast<unsigned char>(upper[i])));
  EXPECT_EQ(*GTElement::from_hex_json_text(upper), p);

  struct Case {
    std::string text;
    const char* message;
  };
  // The order of checks is prefix, digits, length: 1151 digits are odd and fail as hex, while 1154
  // are valid hex and fail as 577 bytes.
  const Case cases[] = {
      {"0X" + p.format_hex(), "bytes object is expected to start with 0x"},
      {p.format_hex(), "bytes object is expected to start with 0x"},
      {"0", "bytes object is expected to start with 0x"},
      {"0x", "GTElement, invalid length 0 expected 576"},
      {"0x" + std::string(1151, '0'), "invalid hex"},
      {"0x" + std::string(1150, '0') + "zz", "invalid hex"},
      {"0x" + std::string(1154, '0'), "GTElement, invalid length 577 expected 576"},
  };
  for (const Case& c : cases) {
    auto r = GTElement::from_hex_json_text(c.text);
    // Prints just the first eight characters, as most of these texts run to over a thousand.
    ASSERT_FALSE(r.ok()) << c.text.substr(0, 8);
    EXPECT_EQ(r.error().message(), c.message);
  }
}

}  // namespace
