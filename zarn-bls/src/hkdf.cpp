#include "zarn/bls/hkdf.h"

#include <algorithm>
#include <cstring>

#include "zarn/bls/wipe.h"

namespace zarn::bls {

static_assert(std::is_trivially_copyable_v<Sha256>, "SHA-256 states are wiped as plain memory");

HmacSha256::HmacSha256(std::span<const uint8_t> key) noexcept {
  uint8_t block[64] = {};
  if (key.size() > 64) {
    sha256(key.data(), key.size(), block);
  } else if (!key.empty()) {
    std::memcpy(block, key.data(), key.size());
  }
  for (uint8_t& b : block) b ^= 0x36;
  inner_.update(block, 64);
  for (uint8_t& b : block) b ^= 0x36 ^ 0x5c;
  outer_.update(block, 64);
  secure_wipe(block, sizeof block);
}

HmacSha256::~HmacSha256() {
  secure_wipe(&inner_, sizeof inner_);
  secure_wipe(&outer_, sizeof outer_);
}

void HmacSha256::finalize(uint8_t out[32]) noexcept {
  uint8_t inner_digest[32];
  inner_.finalize(inner_digest);
  outer_.update(inner_digest, 32);
  outer_.finalize(out);
  secure_wipe(inner_digest, sizeof inner_digest);
}

void hmac_sha256(std::span<const uint8_t> key, std::span<const uint8_t> data, uint8_t out[32]) noexcept {
  HmacSha256 mac(key);
  mac.update(data);
  mac.finalize(out);
}

void hkdf_sha256_extract(std::span<const uint8_t> salt, std::span<const uint8_t> ikm, uint8_t prk[32]) noexcept {
  // HMAC pads a short key with zeros, so an empty salt already acts as 32 zero bytes.
  hmac_sha256(salt, ikm, prk);
}

bool hkdf_sha256_expand(std::span<const uint8_t, 32> prk, std::span<const uint8_t> info,
                        std::span<uint8_t> out) noexcept {
  if (out.size() > kHkdfSha256MaxOutput) return false;
  const HmacSha256 keyed(prk);
  uint8_t t[32];
  size_t done = 0;
  for (uint8_t counter = 1; done < out.size(); ++counter) {
    HmacSha256 mac = keyed;
    if (counter > 1) mac.update(std::span<const uint8_t>(t, 32));
    mac.update(info);
    mac.update(std::span<const uint8_t>(&counter, 1));
    mac.finalize(t);
    size_t n = std::min<size_t>(32, out.size() - done);
    std::memcpy(out.data() + done, t, n);
    done += n;
  }
  secure_wipe(t, sizeof t);
  return true;
}

}  // namespace zarn::bls
