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

namespace {

// The two keyed states of HMAC with a 32-byte key: the IV after one block of key ^ ipad and of
// key ^ opad.
void keyed_states(std::span<const uint8_t, 32> key, uint32_t inner[8], uint32_t outer[8]) noexcept {
  uint8_t block[64] = {};
  std::memcpy(block, key.data(), 32);
  for (uint8_t& b : block) b ^= 0x36;
  std::memcpy(inner, detail::kSha256Init, 32);
  detail::sha256_compress(inner, block, 1);
  for (uint8_t& b : block) b ^= 0x36 ^ 0x5c;
  std::memcpy(outer, detail::kSha256Init, 32);
  detail::sha256_compress(outer, block, 1);
  secure_wipe(block, sizeof block);
}

// Pads a message of `len` bytes (at most 55), which follows one 64-byte key block, in `block`.
void pad_after_key_block(uint8_t block[64], size_t len) noexcept {
  block[len] = 0x80;
  std::memset(block + len + 1, 0, 56 - len - 1);
  const uint64_t bits = (64 + uint64_t(len)) * 8;
  for (int i = 0; i < 8; ++i) block[56 + i] = uint8_t(bits >> (56 - 8 * i));
}

void put_state(const uint32_t h[8], uint8_t out[32]) noexcept {
  for (int i = 0; i < 8; ++i) {
    out[4 * i] = uint8_t(h[i] >> 24);
    out[4 * i + 1] = uint8_t(h[i] >> 16);
    out[4 * i + 2] = uint8_t(h[i] >> 8);
    out[4 * i + 3] = uint8_t(h[i]);
  }
}

// Expansion when T(i-1) || info || i fits the one block after the key block: every output block
// is then two compressions from the keyed states, with no hashing object to copy or wipe.
void expand_short_info(std::span<const uint8_t, 32> prk, std::span<const uint8_t> info,
                       std::span<uint8_t> out) noexcept {
  uint32_t inner[8], outer[8], h[8];
  keyed_states(prk, inner, outer);
  uint8_t message[64], digest[64];
  pad_after_key_block(digest, 32);
  uint8_t t[32];
  size_t done = 0;
  for (uint8_t counter = 1; done < out.size(); ++counter) {
    size_t len = 0;
    if (counter > 1) {
      std::memcpy(message, t, 32);
      len = 32;
    }
    if (!info.empty()) std::memcpy(message + len, info.data(), info.size());
    len += info.size();
    message[len++] = counter;
    pad_after_key_block(message, len);
    std::memcpy(h, inner, sizeof h);
    detail::sha256_compress(h, message, 1);
    put_state(h, digest);
    std::memcpy(h, outer, sizeof h);
    detail::sha256_compress(h, digest, 1);
    put_state(h, t);
    const size_t n = std::min<size_t>(32, out.size() - done);
    std::memcpy(out.data() + done, t, n);
    done += n;
  }
  secure_wipe(inner, sizeof inner);
  secure_wipe(outer, sizeof outer);
  secure_wipe(h, sizeof h);
  secure_wipe(message, sizeof message);
  secure_wipe(digest, sizeof digest);
  secure_wipe(t, sizeof t);
}

}  // namespace

bool hkdf_sha256_expand(std::span<const uint8_t, 32> prk, std::span<const uint8_t> info,
                        std::span<uint8_t> out) noexcept {
  if (out.size() > kHkdfSha256MaxOutput) return false;
  if (32 + info.size() + 1 <= 55) {
    expand_short_info(prk, info, out);
    return true;
  }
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
