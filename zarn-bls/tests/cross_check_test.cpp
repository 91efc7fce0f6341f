// Checks against cases computed by an independent BLS12-381 implementation (@noble/curves; see
// noble_cross_check.js for how the table is made).
#include <gtest/gtest.h>

#include <vector>

#include "test_util.h"
#include "zarn/bls/aug_scheme.h"
#include "zarn/bls/gtelement.h"

namespace {

using namespace zarn::bls;
using zarn::bls::test::hex;
using zarn::bls::test::unhex;
using zarn::bls::test::unhex_array;

// pk and sig are compared as text with format_hex(), so they must match its spelling exactly. Rows
// sharing a key must stand together, because table_keys() relies on it.
struct NobleSignCase {
  const char* sk;
  const char* msg;
  const char* pk;
  const char* sig;
};
struct NobleAggregateCase {
  // Positions in the results of table_keys() and table_messages(), not row numbers of the sign
  // table.
  struct Pair {
    size_t key, msg;
  };
  // Room for four pairs; just the first count of them are read.
  Pair pairs[4];
  size_t count;
  const char* sig;
};
struct NobleUnhardenedCase {
  size_t key;
  uint32_t index;
  const char* child_pk;
};
struct NobleHashCase {
  const char* msg;
  const char* point;
};
struct NoblePairingCase {
  size_t key;
  const char* msg;
  const char* gt;
};

#include "noble_cases.inc"

// The secret keys of the table, in its order, and its messages.
std::vector<SecretKey> table_keys() {
  std::vector<SecretKey> keys;
  std::vector<std::string> seen;
  for (const NobleSignCase& c : kNobleSignCases) {
    // Compares with the last key alone: rows A, A, B give the keys A, B, while A, B, A would give
    // three entries and shift the indices that other tables use.
    if (seen.empty() || seen.back() != c.sk) {
      seen.push_back(c.sk);
      keys.push_back(*SecretKey::from_bytes(unhex_array<32>(c.sk)));
    }
  }
  return keys;
}
std::vector<std::vector<uint8_t>> table_messages() {
  std::vector<std::vector<uint8_t>> msgs;
  // The first four rows supply the messages, so a msg index in the aggregate table must lie in 0
  // to 3.
  for (size_t i = 0; i < 4; ++i) msgs.push_back(unhex(kNobleSignCases[i].msg));
  return msgs;
}

TEST(CrossCheck, PublicKeysAndAugmentedSignatures) {
  for (const NobleSignCase& c : kNobleSignCases) {
    SecretKey sk = *SecretKey::from_bytes(unhex_array<32>(c.sk));
    auto msg = unhex(c.msg);
    PublicKey pk = sk.public_key();
    EXPECT_EQ(pk.format_hex(), c.pk);
    Signature sig = sign_augmented(sk, msg);
    EXPECT_EQ(sig.format_hex(), c.sig) << c.sk << " " << c.msg;
    // Verifies the table's own bytes rather than the signature just computed, which puts the
    // decoders for both point types under test as well.
    auto decoded = Signature::from_bytes(unhex_array<96>(c.sig));
    ASSERT_TRUE(decoded.ok());
    EXPECT_TRUE(verify_augmented(*decoded, *PublicKey::from_bytes(unhex_array<48>(c.pk)), msg));
  }
}

TEST(CrossCheck, Aggregates) {
  const auto keys = table_keys();
  const auto msgs = table_messages();
  // Stops before the key indices below are used if the grouping in table_keys() gave a different
  // number of keys.
  ASSERT_EQ(keys.size(), 9u);
  for (const NobleAggregateCase& c : kNobleAggregateCases) {
    // A default Signature is the identity, so the sum starts neutral and the first addition yields
    // the first signature.
    Signature sum;
    std::vector<PublicKey> pks;
    std::vector<std::span<const uint8_t>> spans;
    for (size_t i = 0; i < c.count; ++i) {
      sum.add_assign(sign_augmented(keys[c.pairs[i].key], msgs[c.pairs[i].msg]));
      pks.push_back(keys[c.pairs[i].key].public_key());
      // The span only views the buffer in msgs, which must therefore outlive the verification
      // call.
      spans.emplace_back(msgs[c.pairs[i].msg]);
    }
    EXPECT_EQ(sum.format_hex(), c.sig);
    EXPECT_TRUE(aggregate_verify_augmented(*Signature::from_bytes(unhex_array<96>(c.sig)), pks, spans));
  }
}

TEST(CrossCheck, UnhardenedPublicChildren) {
  const auto keys = table_keys();
  for (const NobleUnhardenedCase& c : kNobleUnhardenedCases) {
    // Unhardened derivation needs no secret, so deriving from the public key and deriving from the
    // secret key must arrive at the same child.
    EXPECT_EQ(keys[c.key].public_key().derive_unhardened(c.index).format_hex(), c.child_pk) << c.index;
    EXPECT_EQ(keys[c.key].derive_unhardened(c.index).public_key().format_hex(), c.child_pk) << c.index;
  }
}

TEST(CrossCheck, HashWithoutPrefix) {
  for (const NobleHashCase& c : kNobleHashCases) {
    EXPECT_EQ(hash_message_to_g2(unhex(c.msg)).format_hex(), c.point) << c.msg;
  }
}

// The 576-byte layout of pairing results: noble's Fp12 value rewritten into blst's memory image.
TEST(CrossCheck, PairingBytes) {
  const auto keys = table_keys();
  for (const NoblePairingCase& c : kNoblePairingCases) {
    // The message is hashed without a key prefix, so the expected value depends on the key through
    // the G1 argument alone.
    GTElement gt = GTElement::pairing(keys[c.key].public_key(), hash_message_to_g2(unhex(c.msg)));
    EXPECT_EQ(gt.format_hex(), c.gt) << c.key;
  }
}

}  // namespace
