#include <gtest/gtest.h>

#include <string>

#include "zarn/platform/hex.h"
#include "zarn/platform/sha256.h"

namespace {

std::string hash_hex(std::string_view msg) {
  zarn::Sha256 s;
  s.update(msg);
  auto d = s.finalize();
  return zarn::hex_encode(d);
}

// FIPS 180-4 example vectors.
TEST(Sha256, NistVectors) {
  EXPECT_EQ(hash_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hash_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hash_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  std::string million(1000000, 'a');
  EXPECT_EQ(hash_hex(million), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
