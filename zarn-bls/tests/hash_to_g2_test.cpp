/*
 * Checks hash_to_g2 against the RFC 9380 vectors, using their own domain tag, and confirms that
 * the points lie in G2.
 */
#include <gtest/gtest.h>

#include <string>

#include "blst_access.h"
#include "test_util.h"
#include "zarn/bls/signature.h"

namespace {

using namespace zarn::bls;
using zarn::bls::test::as_bytes;
using zarn::bls::test::hex;

struct Rfc9380Case {
  const char* msg;
  const char* point;
};
const Rfc9380Case kCases[] = {
#include "rfc9380_g2_vectors.inc"
};

TEST(HashToG2, Rfc9380AppendixJ101) {
  const std::string dst = "QUUX-V01-CS02-with-BLS12381G2_XMD:SHA-256_SSWU_RO_";
  for (const Rfc9380Case& c : kCases) {
    Signature p = hash_to_g2(as_bytes(c.msg), as_bytes(dst));
    uint8_t uncompressed[192];
    // The uncompressed form holds x and y at 96 bytes each, so y is compared in full.
    blst_p2_serialize(uncompressed, &raw(p));
    EXPECT_EQ(hex(uncompressed), c.point) << "msg \"" << c.msg << "\"";
    EXPECT_TRUE(p.is_valid());
  }
}

}  // namespace
