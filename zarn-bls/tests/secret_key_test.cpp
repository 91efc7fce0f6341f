/*
 * Checks secret keys from range check to wiping: decoding, key generation from a seed, hardened
 * and unhardened child derivation, and the zeroing of dropped keys. Expected values come from a
 * second computation where possible, with libcrypto's HKDF and bignums or blst's own EIP-2333
 * functions, so an error in the library is not repeated in the expectation. Hardened derivation is
 * covered in stages: the Lamport secret, then the digest of the Lamport public key, then the
 * digest used as a seed. Unhardened derivation is checked on both the secret and the public side.
 */
#include "zarn/bls/secret_key.h"

#include <blst.h>
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <array>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

using namespace zarn::bls;
using zarn::bls::test::as_bytes;
using zarn::bls::test::hex;
using zarn::bls::test::unhex;
using zarn::bls::test::unhex_array;

using Bytes32 = std::array<uint8_t, 32>;

// The group order r, the smallest value that is refused as a key; r - 1 below is the largest that
// is accepted.
constexpr const char* kR = "73eda753299d7d483339d80809a1d80553bda402fffe5bfeffffffff00000001";
constexpr const char* kRMinus1 = "73eda753299d7d483339d80809a1d80553bda402fffe5bfeffffffff00000000";

// Dereferences the result without a check, so the text must encode a number below r.
SecretKey key_from_hex(const char* h) { return *SecretKey::from_bytes(unhex_array<32>(h)); }

// (a mod r) as 32 bytes big-endian, with libcrypto's bignums as an independent reduction.
Bytes32 mod_r(std::span<const uint8_t> be, std::span<const uint8_t> add_be = {}) {
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* a = BN_bin2bn(be.data(), int(be.size()), nullptr);
  BIGNUM* r = BN_bin2bn(kGroupOrder, 32, nullptr);
  // The sum is formed before the reduction. Bignums grow as needed, so a 32-byte hash plus a key
  // may pass 2^256 without wrapping.
  if (!add_be.empty()) {
    BIGNUM* b = BN_bin2bn(add_be.data(), int(add_be.size()), nullptr);
    BN_add(a, a, b);
    BN_free(b);
  }
  BIGNUM* out = BN_new();
  BN_mod(out, a, r, ctx);
  Bytes32 bytes{};
  // Pads on the left to exactly 32 bytes. Without padding, a result with leading zero bytes would
  // come out shorter and sit shifted to the front of the array.
  BN_bn2binpad(out, bytes.data(), 32);
  BN_free(out);
  BN_free(r);
  BN_free(a);
  BN_CTX_free(ctx);
  return bytes;
}

TEST(SecretKey, RangeCheck) {
  struct Case {
    std::string hex;
    bool ok;
  };
  // Both sides of the limit are covered: 0, 1 and r - 1 pass, while r, r + 1 and 2^256 - 1 are
  // refused rather than reduced mod r. Zero is a legal key here.
  const Case cases[] = {
      {std::string(64, '0'), true},
      {std::string(63, '0') + "1", true},
      {kRMinus1, true},
      {kR, false},
      {std::string(64, 'f'), false},
      {"73eda753299d7d483339d80809a1d80553bda402fffe5bfeffffffff00000002", false},
  };
  for (const Case& c : cases) {
    auto k = SecretKey::from_bytes(unhex_array<32>(c.hex));
    ASSERT_EQ(k.ok(), c.ok) << c.hex;
    if (k.ok()) {
      EXPECT_EQ(hex(k->to_bytes().span()), c.hex);
      EXPECT_EQ(k->to_hex_json().text(), "0x" + c.hex);
    } else {
      EXPECT_EQ(k.error(), BlsError{BlsErrorKind::SecretKeyGroupOrder});
      EXPECT_EQ(k.error().value_error_text(), "BLS Error SecretKeyGroupOrder");
      EXPECT_EQ(k.error().display_text(), "SecretKey byte data must be less than the group order");
    }
  }
}

TEST(SecretKey, ZeroKey) {
  SecretKey zero = *SecretKey::from_bytes(Bytes32{});
  EXPECT_EQ(zero, SecretKey());
  // Zero times the generator is the identity, so the public key takes the infinity encoding, c0
  // and 47 zero bytes.
  EXPECT_TRUE(zero.public_key().is_identity());
  EXPECT_EQ(hex(zero.public_key().to_bytes()), "c0" + std::string(94, '0'));
  EXPECT_FALSE(zero == key_from_hex(kRMinus1));
}

TEST(SecretKey, HashInputIsTheBigEndianForm) {
  SecretKey k = key_from_hex(kRMinus1);
  zarn::Sha256 state;
  k.update_digest(state);
  // The bytes of r - 1 read differently backwards, so feeding the scalar in little-endian order
  // would change this hash. A length prefix would change it too.
  EXPECT_EQ(state.finalize(), zarn::sha256(unhex(kRMinus1)));
}

// The version-3 KeyGen, recomputed with libcrypto's HKDF and bignums: raw salt, IKM = seed || 0,
// info = 0x00 0x30, 48 bytes mod r.
Bytes32 keygen_v3_reference(std::span<const uint8_t> seed) {
  std::vector<uint8_t> ikm(seed.begin(), seed.end());
  ikm.push_back(0);
  // The array holds 21 bytes with the terminator; the length 20 passed below leaves that out.
  const char salt[] = "BLS-SIG-KEYGEN-SALT-";
  // The output length as two big-endian bytes: 0x0030 is 48.
  const uint8_t info[2] = {0x00, 0x30};
  // 48 bytes are 384 bits against the 255 bits of r, so the reduction leaves almost no bias
  // towards small keys.
  uint8_t okm[48];
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
  EVP_PKEY_derive_init(ctx);
  EVP_PKEY_CTX_set_hkdf_md(ctx, EVP_sha256());
  EVP_PKEY_CTX_set1_hkdf_salt(ctx, reinterpret_cast<const uint8_t*>(salt), 20);
  EVP_PKEY_CTX_set1_hkdf_key(ctx, ikm.data(), int(ikm.size()));
  EVP_PKEY_CTX_add1_hkdf_info(ctx, info, 2);
  size_t len = sizeof okm;
  EVP_PKEY_derive(ctx, okm, &len);
  EVP_PKEY_CTX_free(ctx);
  return mod_r(okm);
}

TEST(SecretKey, FromSeedIsKeyGenV3) {
  std::vector<uint8_t> seed(32);
  for (size_t i = 0; i < seed.size(); ++i) seed[i] = uint8_t(i * 7 + 1);
  // The lengths go up, so each resize only appends 0x5a and keeps the earlier bytes. 32 is the
  // shortest seed allowed.
  for (size_t len : {32u, 33u, 40u, 64u, 200u}) {
    seed.resize(len, 0x5a);
    SecretKey k = SecretKey::from_seed(seed);
    EXPECT_EQ(hex(k.to_bytes().span()), hex(keygen_v3_reference(seed))) << len;
    EXPECT_EQ(SecretKey::from_seed(seed), k);
  }
  // The whole seed counts: 40-byte seeds that differ only in the last byte.
  std::vector<uint8_t> a(40, 1), b(40, 1);
  b[39] = 2;
  EXPECT_FALSE(SecretKey::from_seed(a) == SecretKey::from_seed(b));
}

TEST(SecretKey, ShortSeedPanicsBeforeBlst) {
  std::vector<uint8_t> seed(31, 1);
  // Caught by hand instead of with EXPECT_THROW because the message is compared as well.
  try {
    (void)SecretKey::from_seed(seed);
    FAIL() << "no panic";
  } catch (const zarn::Panic& p) {
    EXPECT_STREQ(p.what(), "assertion failed: seed.len() >= 32");
  }
  EXPECT_THROW((void)SecretKey::from_seed({}), zarn::Panic);
}

// EIP-2333 test cases 0 to 3. Its vectors use the newer KeyGen, so they check the Lamport steps:
// feeding lamport_public_key_digest to blst_keygen must give the EIP's child key (and agree with
// blst's own EIP-2333 derivation).
TEST(KeyDerivation, Eip2333LamportStep) {
  struct Case {
    const char* seed;
    const char* master;
    uint32_t index;
    const char* child;
  };
  // The indices reach from 0 to 2^32 - 1 and include values above 2^31: EIP-2333 keeps no bit of
  // the index to mark hardened children.
  const Case cases[] = {
      {"c55257c360c07c72029aebc1b53c05ed0362ada38ead3e3e9efa3708e53495531f09a6987599d18264c1e1c92f2cf141630c7a3c4ab7c81"
       "b2f"
       "001698e7463b04",
       "0d7359d57963ab8fbbde1852dcf553fedbc31f464d80ee7d40ae683122b45070", 0u,
       "2d18bd6c14e6d15bf8b5085c9b74f3daae3b03cc2014770a599d8c1539e50f8e"},
      {"3141592653589793238462643383279502884197169399375105820974944592",
       "41c9e07822b092a93fd6797396338c3ada4170cc81829fdfce6b5d34bd5e7ec7", 3141592653u,
       "384843fad5f3d777ea39de3e47a8f999ae91f89e42bffa993d91d9782d152a0f"},
      {"0099ff991111002299dd7744ee3355bbdd8844115566cc55663355668888cc00",
       "3cfa341ab3910a7d00d933d8f7c4fe87c91798a0397421d6b19fd5b815132e80", 4294967295u,
       "40e86285582f35b28821340f6a53b448588efa575bc4d88c32ef8567b8d9479b"},
      {"d4e56740f876aef8c010b86a40d5f56745a118d0906a34e69aec8c0db1cb8fa3",
       "2a0e28ffa5fbbe2f8e7aad4ed94f745d6bf755c51182e119bb1694fe61d3afca", 42u,
       "455c0dc9fccb3395825d92a60d2672d69416be1c2578a87a7a3d3ced11ebb88d"},
  };
  for (const Case& c : cases) {
    auto seed = unhex(c.seed);
    blst_scalar master;
    blst_derive_master_eip2333(&master, seed.data(), seed.size());
    uint8_t master_be[32];
    blst_bendian_from_scalar(master_be, &master);
    // Stops here on a mismatch, since the child checks below all start from this master key.
    ASSERT_EQ(hex(master_be), c.master);

    SecretBytes<32> digest = lamport_public_key_digest(std::span<const uint8_t, 32>(master_be, 32), c.index);
    blst_scalar child;
    // The digest goes in as the key material with empty info, which is how EIP-2333 ends its child
    // derivation.
    blst_keygen(&child, digest.data(), digest.size(), nullptr, 0);
    uint8_t child_be[32];
    blst_bendian_from_scalar(child_be, &child);
    EXPECT_EQ(hex(child_be), c.child) << c.index;

    blst_scalar blst_child;
    blst_derive_child_eip2333(&blst_child, &master, c.index);
    // blst_scalar is a plain array of 32 bytes without padding, so comparing memory compares the
    // values.
    EXPECT_EQ(std::memcmp(&child, &blst_child, sizeof child), 0);

    // Our hardened child is the same Lamport digest through the version-3 KeyGen instead.
    SecretKey parent = *SecretKey::from_bytes(std::span<const uint8_t, 32>(master_be, 32));
    // The digest is 32 bytes long, just enough to pass the seed length check in from_seed.
    EXPECT_EQ(parent.derive_hardened(c.index), SecretKey::from_seed(digest.span()));
  }
}

TEST(KeyDerivation, LamportSecretIsHkdfOverTheWholeRange) {
  Bytes32 ikm;
  for (size_t i = 0; i < 32; ++i) ikm[i] = uint8_t(i);
  // Stands for child index 7: EIP-2333 uses the index as four big-endian bytes for the salt.
  const uint8_t salt[4] = {0, 0, 0, 7};
  std::vector<uint8_t> out(kLamportSize);
  derive_lamport_sk(ikm, salt, std::span<uint8_t, kLamportSize>(out.data(), kLamportSize));
  // Cross-check against libcrypto's HKDF (extract and expand).
  std::vector<uint8_t> theirs(kLamportSize);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
  EVP_PKEY_derive_init(ctx);
  EVP_PKEY_CTX_set_hkdf_md(ctx, EVP_sha256());
  EVP_PKEY_CTX_set1_hkdf_salt(ctx, salt, 4);
  EVP_PKEY_CTX_set1_hkdf_key(ctx, ikm.data(), 32);
  size_t len = theirs.size();
  // HKDF with SHA-256 can give at most 255 * 32 = 8160 bytes. A longer request makes the derive
  // call fail, which this check would show.
  ASSERT_GT(EVP_PKEY_derive(ctx, theirs.data(), &len), 0);
  EVP_PKEY_CTX_free(ctx);
  EXPECT_EQ(out, theirs);
}

TEST(KeyDerivation, HardenedChildren) {
  SecretKey k = SecretKey::from_seed(std::vector<uint8_t>(32, 9));
  for (uint32_t index : {0u, 1u, 0xffffffffu}) {
    SecretKey child = k.derive_hardened(index);
    EXPECT_EQ(child, k.derive_hardened(index));
    EXPECT_FALSE(child == k.derive_unhardened(index));
    EXPECT_FALSE(child == k);
  }
  EXPECT_FALSE(k.derive_hardened(0) == k.derive_hardened(1));
}

// The public child of the public key is the public key of the secret child; and the secret child
// is k + (SHA-256(pk || index) mod r), recomputed with bignums.
TEST(KeyDerivation, UnhardenedIdentities) {
  // The first two keys are the edges. The zero key has the identity as its public key, and its
  // child is the hash mod r alone. With r - 1 the sum wraps: n + (r - 1) is n - 1 mod r.
  const std::vector<SecretKey> keys = {SecretKey(), key_from_hex(kRMinus1),
                                       SecretKey::from_seed(std::vector<uint8_t>(32, 1)),
                                       SecretKey::from_seed(std::vector<uint8_t>(48, 0xee))};
  for (const SecretKey& k : keys) {
    for (uint32_t index : {0u, 1u, 77u, 0x80000000u, 0xffffffffu}) {
      SecretKey child = k.derive_unhardened(index);
      // Holds because (k + n)G = kG + nG, so the public side reaches the same child without
      // knowing k.
      EXPECT_EQ(child.public_key(), k.public_key().derive_unhardened(index)) << index;

      std::vector<uint8_t> input(48 + 4);
      k.public_key().to_bytes(input.data());
      // The index follows the 48 key bytes in big-endian order; 0x80000000 becomes 80 00 00 00.
      input[48] = uint8_t(index >> 24);
      input[49] = uint8_t(index >> 16);
      input[50] = uint8_t(index >> 8);
      input[51] = uint8_t(index);
      auto n = zarn::sha256(input);
      auto k_bytes = k.to_bytes();
      // Reducing n + k once gives the same number as reducing n first and then the sum.
      EXPECT_EQ(hex(child.to_bytes().span()), hex(mod_r(n, k_bytes.span()))) << index;
    }
  }
}

// A dropped key leaves zeros where its scalar was.
TEST(SecretKey, WipedWhenDropped) {
  // The key is built in a plain byte buffer and destroyed by hand, so its bytes can still be read
  // after the destructor has run.
  alignas(SecretKey) unsigned char storage[sizeof(SecretKey)];
  auto* k = new (storage) SecretKey(key_from_hex(kRMinus1));
  bool nonzero = false;
  for (unsigned char b : storage) nonzero |= b != 0;
  // Without this check, the zeros found after the destructor would prove nothing.
  ASSERT_TRUE(nonzero);
  k->~SecretKey();
  for (unsigned char b : storage) EXPECT_EQ(b, 0);

  alignas(SecretBytes<32>) unsigned char buf[sizeof(SecretBytes<32>)];
  auto* bytes = new (buf) SecretBytes<32>(key_from_hex(kRMinus1).to_bytes());
  bytes->~SecretBytes<32>();
  for (unsigned char b : buf) EXPECT_EQ(b, 0);
}

}  // namespace
