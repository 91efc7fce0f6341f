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

// One compression per lane, the lanes' rounds run together where there are two.
void compress_lanes(uint32_t (&h)[1][8], const uint8_t (&blocks)[1][64]) noexcept {
  detail::sha256_compress(h[0], blocks[0], 1);
}
void compress_lanes(uint32_t (&h)[2][8], const uint8_t (&blocks)[2][64]) noexcept {
  detail::sha256_compress2(h[0], blocks[0], h[1], blocks[1], 1);
}

// Expansion when T(i-1) || info || i fits the one block after the key block: every output block
// is then two compressions from the keyed states, with no hashing object to copy or wipe. Each
// lane expands its own key into its own output (all of one length); two lanes hash together.
template <size_t Lanes>
void expand_short_info(const std::span<const uint8_t, 32> (&prk)[Lanes], std::span<const uint8_t> info,
                       const std::span<uint8_t> (&out)[Lanes]) noexcept {
  uint32_t inner[Lanes][8], outer[Lanes][8], h[Lanes][8];
  uint8_t message[Lanes][64], digest[Lanes][64], t[Lanes][32];
  for (size_t l = 0; l < Lanes; ++l) {
    keyed_states(prk[l], inner[l], outer[l]);
    pad_after_key_block(digest[l], 32);
  }
  const size_t total = out[0].size();
  size_t done = 0;
  for (uint8_t counter = 1; done < total; ++counter) {
    for (size_t l = 0; l < Lanes; ++l) {
      size_t len = 0;
      if (counter > 1) {
        std::memcpy(message[l], t[l], 32);
        len = 32;
      }
      if (!info.empty()) std::memcpy(message[l] + len, info.data(), info.size());
      len += info.size();
      message[l][len++] = counter;
      pad_after_key_block(message[l], len);
      std::memcpy(h[l], inner[l], sizeof h[l]);
    }
    compress_lanes(h, message);
    for (size_t l = 0; l < Lanes; ++l) {
      detail::sha256_state_bytes(h[l], digest[l]);
      std::memcpy(h[l], outer[l], sizeof h[l]);
    }
    compress_lanes(h, digest);
    const size_t n = std::min<size_t>(32, total - done);
    for (size_t l = 0; l < Lanes; ++l) {
      detail::sha256_state_bytes(h[l], t[l]);
      std::memcpy(out[l].data() + done, t[l], n);
    }
    done += n;
  }
  secure_wipe(inner, sizeof inner);
  secure_wipe(outer, sizeof outer);
  secure_wipe(h, sizeof h);
  secure_wipe(message, sizeof message);
  secure_wipe(digest, sizeof digest);
  secure_wipe(t, sizeof t);
}

bool fits_one_block(std::span<const uint8_t> info) noexcept { return 32 + info.size() + 1 <= 55; }

}  // namespace

bool hkdf_sha256_expand(std::span<const uint8_t, 32> prk, std::span<const uint8_t> info,
                        std::span<uint8_t> out) noexcept {
  if (out.size() > kHkdfSha256MaxOutput) return false;
  if (fits_one_block(info)) {
    expand_short_info<1>({prk}, info, {out});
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

bool hkdf_sha256_expand2(std::span<const uint8_t, 32> prk0, std::span<const uint8_t, 32> prk1,
                         std::span<const uint8_t> info, std::span<uint8_t> out0, std::span<uint8_t> out1) noexcept {
  if (out0.size() != out1.size() || out0.size() > kHkdfSha256MaxOutput) return false;
  if (!fits_one_block(info)) {
    return hkdf_sha256_expand(prk0, info, out0) && hkdf_sha256_expand(prk1, info, out1);
  }
  expand_short_info<2>({prk0, prk1}, info, {out0, out1});
  return true;
}

}  // namespace zarn::bls
