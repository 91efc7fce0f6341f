#include "zarn/bls/aug_scheme.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

using namespace zarn::bls;
using zarn::bls::test::as_bytes;

using Msg = std::span<const uint8_t>;

class AugScheme : public ::testing::Test {
 protected:
  SecretKey k1 = SecretKey::from_seed(std::vector<uint8_t>(32, 1));
  SecretKey k2 = SecretKey::from_seed(std::vector<uint8_t>(32, 2));
  PublicKey p1 = k1.public_key();
  PublicKey p2 = k2.public_key();
  Msg m1 = as_bytes("first message");
  Msg m2 = as_bytes("second message");

  static PublicKey outside_g1() {
    std::array<uint8_t, 48> b{};
    b[0] = 0x80;
    b[47] = 0x04;
    return *PublicKey::from_bytes_unchecked(b);
  }
  static Signature outside_g2() {
    std::array<uint8_t, 96> b{};
    b[0] = 0x80;
    b[95] = 0x02;
    return *Signature::from_bytes_unchecked(b);
  }
};

TEST_F(AugScheme, VerifyAcceptsOnlyTheSignedMessageAndKey) {
  Signature s = sign_augmented(k1, m1);
  EXPECT_TRUE(verify_augmented(s, p1, m1));
  std::string flipped = "first messagf";
  EXPECT_FALSE(verify_augmented(s, p1, as_bytes(flipped)));
  EXPECT_FALSE(verify_augmented(s, p2, m1));
  EXPECT_FALSE(verify_augmented(sign_augmented(k2, m1), p1, m1));
  // The empty message and one longer than any inline buffer.
  EXPECT_TRUE(verify_augmented(sign_augmented(k1, {}), p1, {}));
  std::vector<uint8_t> big(5000, 0xab);
  EXPECT_TRUE(verify_augmented(sign_augmented(k1, big), p1, big));
  big[4999] ^= 1;
  EXPECT_FALSE(verify_augmented(sign_augmented(k1, as_bytes("x")), p1, big));
}

TEST_F(AugScheme, VerifyRefusesBadKeysAndSignatures) {
  Signature s = sign_augmented(k1, m1);
  EXPECT_FALSE(verify_augmented(s, PublicKey(), m1));
  EXPECT_FALSE(verify_augmented(s, outside_g1(), m1));
  EXPECT_FALSE(verify_augmented(outside_g2(), p1, m1));
  // The identity signature verifies against no key.
  EXPECT_FALSE(verify_augmented(Signature(), p1, m1));
  EXPECT_FALSE(verify_augmented(Signature(), PublicKey(), m1));
}

// The edge cases of aggregate verification, in the order the operation checks them.
TEST_F(AugScheme, AggregateVerifyEdgeCases) {
  const Signature s1 = sign_augmented(k1, m1);
  const Signature s2 = sign_augmented(k2, m2);
  std::vector<PublicKey> none;
  std::vector<Msg> no_msgs;

  // A signature outside G2 is refused before the list is looked at, even an empty one.
  EXPECT_FALSE(aggregate_verify_augmented(outside_g2(), none, no_msgs));
  {
    std::vector<PublicKey> pks = {p1};
    std::vector<Msg> msgs = {m1};
    EXPECT_FALSE(aggregate_verify_augmented(outside_g2(), pks, msgs));
  }
  // An empty list verifies only the identity.
  EXPECT_TRUE(aggregate_verify_augmented(Signature(), none, no_msgs));
  EXPECT_FALSE(aggregate_verify_augmented(s1, none, no_msgs));
  // A single pair answers as verify does.
  for (const auto& [pk, msg, sig] :
       {std::tuple{p1, m1, s1}, std::tuple{p2, m1, s1}, std::tuple{p1, m2, s1}, std::tuple{p2, m2, s2}}) {
    std::vector<PublicKey> pks = {pk};
    std::vector<Msg> msgs = {msg};
    EXPECT_EQ(aggregate_verify_augmented(sig, pks, msgs), verify_augmented(sig, pk, msg));
  }
  // A key outside G1, or the identity key, gives false, even with the identity signature.
  for (const PublicKey& bad : {outside_g1(), PublicKey()}) {
    std::vector<PublicKey> pks = {p1, bad};
    std::vector<Msg> msgs = {m1, m2};
    EXPECT_FALSE(aggregate_verify_augmented(s1, pks, msgs));
    std::vector<PublicKey> alone = {bad};
    std::vector<Msg> one = {m1};
    EXPECT_FALSE(aggregate_verify_augmented(Signature(), alone, one));
  }
  // The identity signature fails as soon as there is a pair.
  {
    std::vector<PublicKey> pks = {p1};
    std::vector<Msg> msgs = {m1};
    EXPECT_FALSE(aggregate_verify_augmented(Signature(), pks, msgs));
  }
  // Lists of different lengths.
  {
    std::vector<PublicKey> pks = {p1, p2};
    std::vector<Msg> msgs = {m1};
    EXPECT_FALSE(aggregate_verify_augmented(s1, pks, msgs));
  }
}

TEST_F(AugScheme, AggregatesVerifyInAnyOrder) {
  // The same message under two keys: augmentation keeps the two signed messages apart.
  Signature agg = sign_augmented(k1, m1) + sign_augmented(k2, m1);
  std::vector<Msg> same = {m1, m1};
  std::vector<PublicKey> forward = {p1, p2}, backward = {p2, p1};
  EXPECT_TRUE(aggregate_verify_augmented(agg, forward, same));
  EXPECT_TRUE(aggregate_verify_augmented(agg, backward, same));

  Signature agg2 = sign_augmented(k1, m1) + sign_augmented(k2, m2);
  std::vector<Msg> msgs = {m1, m2}, swapped = {m2, m1};
  EXPECT_TRUE(aggregate_verify_augmented(agg2, forward, msgs));
  EXPECT_TRUE(aggregate_verify_augmented(agg2, backward, swapped));
  EXPECT_FALSE(aggregate_verify_augmented(agg2, forward, swapped));

  // Repeated pairs are not refused.
  Signature twice = sign_augmented(k1, m1) + sign_augmented(k1, m1);
  std::vector<PublicKey> p1p1 = {p1, p1};
  EXPECT_TRUE(aggregate_verify_augmented(twice, p1p1, same));
}

TEST_F(AugScheme, PreparedMessages) {
  auto pk1 = p1.to_bytes();
  std::vector<uint8_t> own(pk1.begin(), pk1.end());
  own.insert(own.end(), m1.begin(), m1.end());
  EXPECT_EQ(sign_prepared_message(k1, own), sign_augmented(k1, m1));

  auto pk2 = p2.to_bytes();
  std::vector<uint8_t> other(pk2.begin(), pk2.end());
  other.insert(other.end(), m1.begin(), m1.end());
  Signature s = sign_prepared_message(k1, other);
  EXPECT_FALSE(verify_augmented(s, p1, m1));
  EXPECT_FALSE(verify_augmented(s, p2, m1));
  EXPECT_EQ(sign_with_prefix_key(k1, p2, m1), s);
  EXPECT_EQ(sign_with_prefix_key(k1, p1, m1), sign_augmented(k1, m1));
}

TEST_F(AugScheme, SigningIsDeterministic) {
  EXPECT_EQ(sign_augmented(k1, m1), sign_augmented(k1, m1));
  EXPECT_TRUE(sign_augmented(SecretKey(), m1).is_identity());
  EXPECT_TRUE(sign_augmented(k1, m1).is_valid());
}

}  // namespace
