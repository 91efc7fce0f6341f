/*
 * Holds the HMAC and HKDF code to outside references: RFC vectors for both, and libcrypto for
 * expansion at many lengths. The two-lane expansion is compared with the one-lane version, so its
 * correctness rests on those earlier checks. Further tests show that a dropped HMAC state is wiped
 * and that a refused expansion leaves its output as it was.
 */
#include "zarn/bls/hkdf.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>

#include <new>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

using namespace zarn::bls;
using zarn::bls::test::as_bytes;
using zarn::bls::test::hex;
using zarn::bls::test::unhex;

// The end is exclusive: range(0xf0, 0xfa) gives the ten bytes 0xf0 to 0xf9. The bounds are int so
// that an end of 0x100 can be expressed and the range can include 0xff.
std::vector<uint8_t> range(int from, int to) {
  std::vector<uint8_t> v;
  for (int i = from; i < to; ++i) v.push_back(uint8_t(i));
  return v;
}

// RFC 4231 test cases 1, 2, 3, 4, 6 and 7.
TEST(HmacSha256, Rfc4231) {
  struct Case {
    std::vector<uint8_t> key, data;
    const char* mac;
  };
  const std::string big_data =
      "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
      "hashed before being used by the HMAC algorithm.";
  // Copies the view from as_bytes into a vector, because each case owns its key and data.
  auto bytes = [](std::string_view s) {
    auto b = as_bytes(s);
    return std::vector<uint8_t>(b.begin(), b.end());
  };
  // The 131-byte keys exceed SHA-256's 64-byte block, so HMAC hashes them first; the shorter keys
  // are padded with zeros instead.
  const Case cases[] = {
      {std::vector<uint8_t>(20, 0x0b), bytes("Hi There"),
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {bytes("Jefe"), bytes("what do ya want for nothing?"),
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::vector<uint8_t>(20, 0xaa), std::vector<uint8_t>(50, 0xdd),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {range(1, 26), std::vector<uint8_t>(50, 0xcd),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {std::vector<uint8_t>(131, 0xaa), bytes("Test Using Larger Than Block-Size Key - Hash Key First"),
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {std::vector<uint8_t>(131, 0xaa), bytes(big_data),
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const Case& c : cases) {
    uint8_t out[32];
    hmac_sha256(c.key, c.data, out);
    EXPECT_EQ(hex(out), c.mac);
  }
}

// A dropped HMAC state, keyed and fed but not finalised, leaves only zeros behind: both SHA-256
// states have seen the key.
TEST(HmacSha256, WipedWhenDropped) {
  // The test owns this memory, so the bytes can be examined after the object in it has been
  // destroyed. Placement new needs the alignment of the type.
  alignas(HmacSha256) unsigned char storage[sizeof(HmacSha256)];
  const std::vector<uint8_t> key(32, 0xa5);
  auto* mac = new (storage) HmacSha256(key);
  mac->update(key);
  bool nonzero = false;
  for (unsigned char b : storage) nonzero |= b != 0;
  // Guards against an empty success: if the storage were all zeros already, the check after the
  // destructor would prove nothing.
  ASSERT_TRUE(nonzero);
  // An object made with placement new is not destroyed by itself, so the destructor is called by
  // hand, exactly once; nothing is freed, as the storage is a local array.
  mac->~HmacSha256();
  // Looks at the whole storage, so any padding inside the object has to be zero as well.
  for (unsigned char b : storage) EXPECT_EQ(b, 0);
}

// RFC 5869 test cases 1 to 3 (SHA-256).
TEST(HkdfSha256, Rfc5869) {
  struct Case {
    std::vector<uint8_t> ikm, salt, info;
    const char* prk;
    const char* okm;
  };
  const Case cases[] = {
      {std::vector<uint8_t>(22, 0x0b), range(0, 13), range(0xf0, 0xfa),
       "077709362c2e32df0ddc3f0dc47bba6390b6c73bb50f9c3122ec844ad7c2b3e5",
       "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
      {range(0, 0x50), range(0x60, 0xb0), range(0xb0, 0x100),
       "06a6b88c5853361a06104c9ceb35b45cef760014904671014a193f40c15fc244",
       "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09da3275600c2f09b"
       "8"
       "367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
      {std::vector<uint8_t>(22, 0x0b),
       {},
       {},
       "19ef24a32c717b167f33a91d6f648bdf96596776afdb6377ac434c1c293ccb04",
       "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
  };
  for (const Case& c : cases) {
    uint8_t prk[32];
    // The salt comes before the input key material, since it serves as the HMAC key in the extract
    // step. In the third case it is empty.
    hkdf_sha256_extract(c.salt, c.ikm, prk);
    EXPECT_EQ(hex(prk), c.prk);
    // The expected text sets the output length: 84 digits ask for 42 bytes, which is one full
    // block of 32 and 10 bytes of a second.
    std::vector<uint8_t> okm(unhex(c.okm).size());
    ASSERT_TRUE(hkdf_sha256_expand(std::span<const uint8_t, 32>(prk, 32), c.info, okm));
    EXPECT_EQ(hex(okm), c.okm);
  }
}

// libcrypto's HKDF-Expand, the reference.
std::vector<uint8_t> libcrypto_expand(const std::vector<uint8_t>& prk, const std::vector<uint8_t>& info, size_t len) {
  std::vector<uint8_t> out(len);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
  // These calls report failure with zero or a negative number, so each is compared with > 0. The
  // chain stops at the first failure. Expand-only mode takes prk as the finished key and skips the
  // extract step.
  bool ok = ctx && EVP_PKEY_derive_init(ctx) > 0 && EVP_PKEY_CTX_hkdf_mode(ctx, EVP_PKEY_HKDEF_MODE_EXPAND_ONLY) > 0 &&
            EVP_PKEY_CTX_set_hkdf_md(ctx, EVP_sha256()) > 0 &&
            EVP_PKEY_CTX_set1_hkdf_key(ctx, prk.data(), int(prk.size())) > 0 &&
            (info.empty() || EVP_PKEY_CTX_add1_hkdf_info(ctx, info.data(), int(info.size())) > 0) &&
            EVP_PKEY_derive(ctx, out.data(), &len) > 0;
  // Freeing a null context does nothing, so this also serves the case where creation failed.
  EVP_PKEY_CTX_free(ctx);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns a vector.
  EXPECT_TRUE(ok);
  return out;
}

// The Lamport step expands to HKDF's maximum, 255 blocks; check that length against libcrypto and
// that one byte more is refused.
TEST(HkdfSha256, MaximumLengthMatchesLibcrypto) {
  const std::vector<uint8_t> prk = range(100, 132);
  // HKDF numbers its blocks with one byte starting at 1, which limits the output to 255 * 32 =
  // 8160 bytes.
  std::vector<uint8_t> ours(kHkdfSha256MaxOutput);
  ASSERT_TRUE(hkdf_sha256_expand(std::span<const uint8_t, 32>(prk.data(), 32), {}, ours));
  EXPECT_EQ(ours, libcrypto_expand(prk, {}, kHkdfSha256MaxOutput));

  // Every info length around the one-block boundary (T || info || counter in 55 bytes) and every
  // output length up to a few blocks.
  for (size_t info_len = 0; info_len <= 90; ++info_len) {
    const std::vector<uint8_t> info = range(0, int(info_len));
    // Lengths on both sides of a block edge: 31 cuts the first block short, 32 fills it, and 33
    // takes one byte of the second.
    for (size_t out_len : {size_t(1), size_t(31), size_t(32), size_t(33), size_t(64), size_t(100)}) {
      std::vector<uint8_t> a(out_len);
      ASSERT_TRUE(hkdf_sha256_expand(std::span<const uint8_t, 32>(prk.data(), 32), info, a));
      EXPECT_EQ(a, libcrypto_expand(prk, info, out_len)) << "info " << info_len << ", output " << out_len;
    }
  }

  std::vector<uint8_t> too_long(kHkdfSha256MaxOutput + 1, 0x77);
  // One byte over the limit must be refused before anything is written, which the 0x77 filling
  // makes visible.
  EXPECT_FALSE(hkdf_sha256_expand(std::span<const uint8_t, 32>(prk.data(), 32), {}, too_long));
  EXPECT_EQ(too_long, std::vector<uint8_t>(kHkdfSha256MaxOutput + 1, 0x77));
}

// The two-lane expansion gives each lane what the one-lane expansion gives it, for info lengths on
// both sides of the one-block limit and output lengths around block edges; outputs of unequal or
// too great length are refused untouched.
TEST(HkdfSha256, TwoExpansionsAtOnceMatchOneByOne) {
  const std::vector<uint8_t> prk0 = range(1, 33), prk1 = range(200, 232);
  const std::span<const uint8_t, 32> k0(prk0.data(), 32), k1(prk1.data(), 32);
  // 22 and 23 are the two sides of the one-block limit: 32 + 22 + 1 = 55 bytes still fit, 56 do
  // not.
  for (size_t info_len : {size_t(0), size_t(5), size_t(22), size_t(23), size_t(40)}) {
    const std::vector<uint8_t> info = range(0, int(info_len));
    // Zero is a valid length: both expansions return true and there is nothing to write.
    for (size_t out_len : {size_t(0), size_t(1), size_t(32), size_t(33), size_t(95), kHkdfSha256MaxOutput}) {
      std::vector<uint8_t> a(out_len), b(out_len), want_a(out_len), want_b(out_len);
      // The lanes have their own keys but share one info, and their outputs must be equally long.
      ASSERT_TRUE(hkdf_sha256_expand2(k0, k1, info, a, b));
      ASSERT_TRUE(hkdf_sha256_expand(k0, info, want_a));
      ASSERT_TRUE(hkdf_sha256_expand(k1, info, want_b));
      EXPECT_EQ(a, want_a) << "info " << info_len << ", output " << out_len;
      EXPECT_EQ(b, want_b) << "info " << info_len << ", output " << out_len;
    }
  }
  // Each pair breaks one rule only: a and b are short enough but unequal, big0 and big1 are equal
  // but one byte too long.
  std::vector<uint8_t> a(33, 0x77), b(32, 0x77), big0(kHkdfSha256MaxOutput + 1, 0x77), big1 = big0;
  EXPECT_FALSE(hkdf_sha256_expand2(k0, k1, {}, a, b));
  EXPECT_FALSE(hkdf_sha256_expand2(k0, k1, {}, big0, big1));
  EXPECT_EQ(a, std::vector<uint8_t>(33, 0x77));
  EXPECT_EQ(big0, std::vector<uint8_t>(kHkdfSha256MaxOutput + 1, 0x77));
}

}  // namespace
