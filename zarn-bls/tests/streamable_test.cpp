// The BLS values as field types of records: wire form, parse errors, content hash, hash feed, text.
#include "zarn/bls/streamable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "zarn/traits/record.h"
#include "zarn/traits/streamable.h"

namespace zarn::bls {
namespace {

struct Signed {
  PublicKey key;
  std::optional<Signature> sig;
  ZARN_RECORD(Signed, key, sig)
};

// The same record over the byte-keeping field type records use.
struct SignedEncoded {
  EncodedPublicKey key;
  std::optional<EncodedSignature> sig;
  ZARN_RECORD(SignedEncoded, key, sig)
};

std::vector<uint8_t> key_bytes(uint8_t first, uint8_t last = 0) {
  std::vector<uint8_t> b(PublicKey::kSize, 0);
  b[0] = first;
  b.back() = last;
  return b;
}

TEST(BlsStreamable, RecordRoundTrip) {
  const Signed v{PublicKey::generator(), Signature::generator()};
  auto wire = to_bytes(v);
  ASSERT_TRUE(wire.ok());
  ASSERT_EQ(wire->size(), 48u + 1 + 96);  // no length prefix on the points
  const PublicKey::Bytes g = PublicKey::generator().to_bytes();
  EXPECT_TRUE(std::equal(g.begin(), g.end(), wire->begin()));
  auto back = from_bytes<Signed>(*wire);
  ASSERT_TRUE(back.ok());
  EXPECT_TRUE(*back == v);
  EXPECT_EQ(get_hash(v), [&] {
    Sha256 d;
    d.update(wire->data(), wire->size());
    return d.finalize();
  }());
}

TEST(BlsStreamable, ParseErrorsCarryTheDisplayText) {
  auto bad = from_bytes<PublicKey>(key_bytes(0x00, 0x01));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().kind(), StreamableError::Kind::CustomMessage);
  EXPECT_EQ(bad.error().message(), "Given G1 non-infinity element must start with 0b10");
  auto short_key = from_bytes<PublicKey>(std::vector<uint8_t>(47, 0));
  ASSERT_FALSE(short_key.ok());
  EXPECT_EQ(short_key.error().kind(), StreamableError::Kind::UnexpectedEndOfBuffer);
  std::vector<uint8_t> sig(Signature::kSize, 0);
  auto bad_sig = from_bytes<Signature>(sig);
  ASSERT_FALSE(bad_sig.ok());
  EXPECT_EQ(bad_sig.error().message(), "Signature is invalid (BLST ERROR: BLST_BAD_ENCODING)");
  // pairing results are taken unchecked
  std::vector<uint8_t> junk(GTElement::kSize, 0xff);
  auto gt = from_bytes<GTElement>(junk);
  ASSERT_TRUE(gt.ok());
  EXPECT_EQ(gt->format_hex(), std::string(2 * GTElement::kSize, 'f'));
}

TEST(BlsStreamable, HashFeedIsTheBytesAlone) {
  // SipHash-1-3 of c0 00..00 (48 bytes), as the Python hash of G1Element() reads it.
  EXPECT_EQ(python_hash(PublicKey()), -9120522088437690728);
  EXPECT_EQ(python_hash(Signature()), -8384346291789864116);
  EXPECT_EQ(to_text(PublicKey::generator()), PublicKey::generator().format_hex());
}

TEST(BlsStreamable, KeptBytesAgreeWithThePoints) {
  // Sums are projective (Z != 1): the kept bytes must be what compressing them gives, and a value
  // read back from those bytes must be equal to the one made from the point.
  const PublicKey k = PublicKey::generator() + PublicKey::generator() + PublicKey::generator();
  const Signature s = Signature::generator() + Signature::generator();
  for (const auto& [key, sig] : {std::pair{k, std::optional<Signature>(s)}, std::pair{PublicKey(), std::optional<Signature>()},
                                 std::pair{PublicKey::generator(), std::optional<Signature>(Signature())}}) {
    const Signed plain{key, sig};
    const SignedEncoded kept{key, sig ? std::optional<EncodedSignature>(*sig) : std::nullopt};
    auto wire = to_bytes(plain);
    ASSERT_TRUE(wire.ok());
    EXPECT_EQ(*to_bytes(kept), *wire);
    EXPECT_EQ(get_hash(kept), get_hash(plain));
    EXPECT_EQ(python_hash(kept), python_hash(plain));
    const std::string kept_text = to_text(kept), plain_text = to_text(plain);
    EXPECT_EQ(kept_text.substr(kept_text.find(" {")), plain_text.substr(plain_text.find(" {")));
    auto read = from_bytes<SignedEncoded>(*wire);
    ASSERT_TRUE(read.ok());
    EXPECT_TRUE(field_eq(*read, kept));
    EXPECT_TRUE(read->key.value() == key);
  }
  EXPECT_FALSE(EncodedSignature(s) == EncodedSignature(s + Signature::generator()));
  EXPECT_TRUE(EncodedSignature() == EncodedSignature(Signature() + Signature()));
  auto bad = from_bytes<SignedEncoded>(key_bytes(0x80, 1));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), from_bytes<Signed>(key_bytes(0x80, 1)).error());
}

}  // namespace
}  // namespace zarn::bls
