// SHA-256 (FIPS 180-4): incremental state and one-shot helpers.
//
// The state lives inline (no heap); copying a state forks the hash. The processor's SHA
// instructions are used when present; the probe runs once and its answer is cached.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zarn {

using Digest32 = std::array<uint8_t, 32>;

class Sha256 {
 public:
  Sha256() noexcept { reset(); }

  void reset() noexcept;
  // Appends bytes to the message.
  void update(const uint8_t* data, size_t len) noexcept;
  void update(std::span<const uint8_t> data) noexcept { update(data.data(), data.size()); }
  void update(std::string_view s) noexcept {
    update(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  }
  void update_byte(uint8_t b) noexcept { update(&b, 1); }
  // Pads, writes the digest and leaves the state reset.
  void finalize(uint8_t out[32]) noexcept;
  Digest32 finalize() noexcept {
    Digest32 d;
    finalize(d.data());
    return d;
  }

 private:
  uint32_t h_[8];
  uint8_t buf_[64];
  uint64_t total_;  // bytes hashed so far
  size_t buf_len_;
};

// One-shot digest of a byte range.
Digest32 sha256(std::span<const uint8_t> data) noexcept;
void sha256(const uint8_t* data, size_t len, uint8_t out[32]) noexcept;

// Whether this processor has the SHA extensions (probed once).
bool sha256_has_cpu_extensions() noexcept;

namespace detail {
// Compresses `blocks` consecutive 64-byte blocks into the state `h`.
void sha256_compress(uint32_t h[8], const uint8_t* data, size_t blocks) noexcept;
}  // namespace detail

}  // namespace zarn
