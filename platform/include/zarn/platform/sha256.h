// SHA-256 (FIPS 180-4): incremental state and one-shot helpers.
//
// Contract: the state lives inline (no heap, no failure); copying a state forks the hash. The
// digest depends only on the concatenation of the bytes given to update(), never on how they were
// split. The processor's SHA instructions (x86 SHA-NI) are used when present, the portable
// compressor otherwise; the CPUID probe runs once (thread-safe) and its answer is cached.
// Measured against libcrypto's one-shot SHA256() in bench/bench_streamable.cpp: this code is faster
// on the small inputs (33, 65, 72 bytes) and on par for 1 MiB, so it is the one used.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace zarn {

using Digest32 = std::array<uint8_t, 32>;

class Sha256 {
 public:
  Sha256() noexcept { reset(); }

  void reset() noexcept;
  // Appends bytes to the message. Small inputs are only copied into the buffer (inline:
  // update_digest feeds records field by field, in pieces of 1 to 32 bytes); the buffer holds
  // four blocks, compressed in one call, which measured about 15% faster than block by block.
  void update(const uint8_t* data, size_t len) noexcept {
    if (len < kBuf && buf_len_ + len < kBuf) {  // (len < kBuf first: lets constant sizes fold)
      if (len > 0) std::memcpy(buf_ + buf_len_, data, len);  // data may be null when len is 0
      buf_len_ += len;
      total_ += len;
      return;
    }
    update_blocks(data, len);
  }
  void update(std::span<const uint8_t> data) noexcept { update(data.data(), data.size()); }
  void update(std::string_view s) noexcept {
    update(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  }
  void update_byte(uint8_t b) noexcept {
    if (buf_len_ < kBuf - 1) {
      buf_[buf_len_++] = b;
      ++total_;
      return;
    }
    update_blocks(&b, 1);
  }
  // Pads, writes the digest and leaves the state reset.
  void finalize(uint8_t out[32]) noexcept;
  Digest32 finalize() noexcept {
    Digest32 d;
    finalize(d.data());
    return d;
  }

 private:
  void update_blocks(const uint8_t* data, size_t len) noexcept;  // the general case

  static constexpr size_t kBuf = 256;  // four blocks

  uint32_t h_[8];
  uint8_t buf_[kBuf];
  uint64_t total_;  // bytes hashed so far
  size_t buf_len_;
};

// One-shot digest of a byte range.
Digest32 sha256(std::span<const uint8_t> data) noexcept;
void sha256(const uint8_t* data, size_t len, uint8_t out[32]) noexcept;

// Whether this processor has the SHA extensions (probed once).
bool sha256_has_cpu_extensions() noexcept;

namespace detail {
// The initial hash state of SHA-256.
inline constexpr uint32_t kSha256Init[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
// The digest bytes of a state: its eight words, big-endian.
inline void sha256_state_bytes(const uint32_t h[8], uint8_t out[32]) noexcept {
  for (int i = 0; i < 8; ++i) {
    out[4 * i] = uint8_t(h[i] >> 24);
    out[4 * i + 1] = uint8_t(h[i] >> 16);
    out[4 * i + 2] = uint8_t(h[i] >> 8);
    out[4 * i + 3] = uint8_t(h[i]);
  }
}
// Compresses `blocks` consecutive 64-byte blocks into the state `h`, with the processor's SHA
// instructions when sha256_has_cpu_extensions(), else with the portable code.
void sha256_compress(uint32_t h[8], const uint8_t* data, size_t blocks) noexcept;
// The two compressors, for tests and benchmarks. sha256_compress_cpu may only be called when
// sha256_has_cpu_extensions() is true.
void sha256_compress_portable(uint32_t h[8], const uint8_t* data, size_t blocks) noexcept;
void sha256_compress_cpu(uint32_t h[8], const uint8_t* data, size_t blocks) noexcept;
// Two independent compressions of `blocks` blocks each, a0 into h0 and a1 into h1: with the SHA
// instructions, their rounds are interleaved, so that one's latency hides the other's (one
// compression alone waits on each round's result). The same states as two sha256_compress calls.
void sha256_compress2(uint32_t h0[8], const uint8_t* a0, uint32_t h1[8], const uint8_t* a1, size_t blocks) noexcept;
}  // namespace detail

}  // namespace zarn
