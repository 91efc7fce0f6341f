#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "zarn/platform/hex.h"
#include "zarn/platform/sha256.h"

namespace {

std::string hash_hex(std::string_view msg) {
  zarn::Sha256 s;
  s.update(msg);
  auto d = s.finalize();
  return zarn::hex_encode(d);
}

std::string oneshot_hex(std::string_view msg) {
  return zarn::hex_encode(zarn::sha256(std::span(reinterpret_cast<const uint8_t*>(msg.data()), msg.size())));
}

// FIPS 180-4 example vectors (NIST CAVP short and long messages).
TEST(Sha256, NistVectors) {
  struct Case {
    std::string msg;
    const char* hex;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hash_hex(c.msg), c.hex);
    EXPECT_EQ(oneshot_hex(c.msg), c.hex);
  }
}

std::vector<uint8_t> random_bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(rng());
  return v;
}

// Every length around the block and padding boundaries, against libcrypto.
TEST(Sha256, AgreesWithLibcrypto) {
  for (size_t n = 0; n <= 1100; ++n) {
    auto msg = random_bytes(n, uint32_t(n));
    uint8_t want[32];
    SHA256(msg.data(), msg.size(), want);
    auto got = zarn::sha256(msg);
    EXPECT_EQ(0, std::memcmp(got.data(), want, 32)) << "length " << n;
  }
}

// The digest depends only on the concatenated bytes, not on how update() split them.
TEST(Sha256, SplitsDoNotMatter) {
  auto msg = random_bytes(2000, 7);
  auto want = zarn::sha256(msg);
  for (size_t step : {1, 3, 8, 31, 63, 64, 65, 200, 255, 256, 257, 999}) {
    zarn::Sha256 s;
    for (size_t at = 0; at < msg.size(); at += step) s.update(msg.data() + at, std::min(step, msg.size() - at));
    EXPECT_EQ(s.finalize(), want) << "step " << step;
  }
  zarn::Sha256 s;
  for (uint8_t b : msg) s.update_byte(b);
  EXPECT_EQ(s.finalize(), want);
}

TEST(Sha256, FinalizeResets) {
  zarn::Sha256 s;
  s.update(std::string_view("junk"));
  (void)s.finalize();
  s.update(std::string_view("abc"));
  EXPECT_EQ(zarn::hex_encode(s.finalize()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Both compressors agree block by block (the portable one is the fallback on other processors).
TEST(Sha256, CompressorsAgree) {
  if (!zarn::sha256_has_cpu_extensions()) GTEST_SKIP() << "no SHA instructions on this processor";
  auto data = random_bytes(64 * 17, 3);
  for (size_t blocks : {1, 2, 17}) {
    uint32_t a[8] = {1, 2, 3, 4, 5, 6, 7, 8}, b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    zarn::detail::sha256_compress_portable(a, data.data(), blocks);
    zarn::detail::sha256_compress_cpu(b, data.data(), blocks);
    EXPECT_EQ(0, std::memcmp(a, b, sizeof a)) << blocks;
  }
}

// Two compressions at once leave the same states as one after the other, for any block count and
// unrelated states and data (the SHA-instruction form interleaves their rounds; elsewhere it is
// the portable compressor twice).
TEST(Sha256, TwoCompressionsAtOnce) {
  auto a = random_bytes(64 * 5, 11), b = random_bytes(64 * 5, 12);
  for (size_t blocks : {0, 1, 2, 5}) {
    uint32_t ha[8] = {1, 2, 3, 4, 5, 6, 7, 8}, hb[8];
    std::memcpy(hb, zarn::detail::kSha256Init, sizeof hb);
    uint32_t ea[8], eb[8];
    std::memcpy(ea, ha, sizeof ea);
    std::memcpy(eb, hb, sizeof eb);
    zarn::detail::sha256_compress_portable(ea, a.data(), blocks);
    zarn::detail::sha256_compress_portable(eb, b.data(), blocks);
    zarn::detail::sha256_compress2(ha, a.data(), hb, b.data(), blocks);
    EXPECT_EQ(0, std::memcmp(ha, ea, sizeof ha)) << blocks;
    EXPECT_EQ(0, std::memcmp(hb, eb, sizeof hb)) << blocks;
  }
}

}  // namespace
