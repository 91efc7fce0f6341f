// SipHash-c-d (Aumasson and Bernstein) with caller keys, streaming.
//
// Contract: the result depends only on the keys and on the concatenation of all bytes written,
// never on how the bytes were split into calls. write_u8/u16/u32/u64 append the integer's
// little-endian bytes and are the fast path (one shift-and-or, a compression every 8 bytes), since
// hash feeds are mostly integers and short lengths. Nothing allocates and nothing fails.
//
// SipHasher13 (one compression round, three finalisation rounds) serves the Python hash of every
// streamable value (keys 0, 0) and hash maps with random keys; SipHasher24 exists to check the
// round-parameterised core against the paper's vectors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace zarn {

template <int CRounds, int DRounds>
class SipHasher {
 public:
  explicit SipHasher(uint64_t k0 = 0, uint64_t k1 = 0) noexcept { reset(k0, k1); }

  void reset(uint64_t k0, uint64_t k1) noexcept {
    v0_ = k0 ^ 0x736f6d6570736575ULL;
    v1_ = k1 ^ 0x646f72616e646f6dULL;
    v2_ = k0 ^ 0x6c7967656e657261ULL;
    v3_ = k1 ^ 0x7465646279746573ULL;
    tail_ = 0;
    ntail_ = 0;
    length_ = 0;
  }

  void write_u8(uint8_t x) noexcept { short_write(x, 1); }
  void write_u16(uint16_t x) noexcept { short_write(x, 2); }
  void write_u32(uint32_t x) noexcept { short_write(x, 4); }
  void write_u64(uint64_t x) noexcept { short_write(x, 8); }

  // Appends `len` bytes.
  void write(const uint8_t* data, size_t len) noexcept;
  void write(std::span<const uint8_t> data) noexcept { write(data.data(), data.size()); }

  // The 64-bit hash of everything written so far. The state is unchanged, so writing may go on.
  uint64_t finish() const noexcept;

 private:
  static uint64_t rotl(uint64_t x, int b) noexcept { return (x << b) | (x >> (64 - b)); }
  static void round(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3) noexcept {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
  }
  void compress(uint64_t m) noexcept {
    v3_ ^= m;
    for (int i = 0; i < CRounds; ++i) round(v0_, v1_, v2_, v3_);
    v0_ ^= m;
  }
  static uint64_t load_le64(const uint8_t* p) noexcept {
    uint64_t x = 0;
    for (int i = 0; i < 8; ++i) x |= uint64_t(p[i]) << (8 * i);
    return x;
  }
  // Appends the `size` (1..8) low bytes of x, little-endian.
  void short_write(uint64_t x, unsigned size) noexcept {
    length_ += size;
    tail_ |= x << (8 * ntail_);  // ntail_ <= 7, so the shift is defined
    if (ntail_ + size < 8) {
      ntail_ += size;
      return;
    }
    compress(tail_);
    const unsigned used = 8 - ntail_;  // bytes of x that completed the word
    ntail_ = size - used;
    tail_ = used < 8 ? x >> (8 * used) : 0;
  }

  uint64_t v0_, v1_, v2_, v3_;
  uint64_t tail_;     // the pending bytes, little-endian in the low ntail_ bytes
  unsigned ntail_;    // 0..7
  uint64_t length_;   // bytes written (only its low byte enters the hash)
};

template <int C, int D>
void SipHasher<C, D>::write(const uint8_t* data, size_t len) noexcept {
  if (len == 0) return;
  length_ += len;
  if (ntail_ > 0) {
    while (ntail_ < 8 && len > 0) {
      tail_ |= uint64_t(*data++) << (8 * ntail_);
      ++ntail_;
      --len;
    }
    if (ntail_ < 8) return;
    compress(tail_);
    tail_ = 0;
    ntail_ = 0;
  }
  for (; len >= 8; len -= 8, data += 8) compress(load_le64(data));
  for (unsigned i = 0; i < len; ++i) tail_ |= uint64_t(data[i]) << (8 * i);
  ntail_ = unsigned(len);
}

template <int C, int D>
uint64_t SipHasher<C, D>::finish() const noexcept {
  uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
  const uint64_t b = (length_ << 56) | tail_;
  v3 ^= b;
  for (int i = 0; i < C; ++i) round(v0, v1, v2, v3);
  v0 ^= b;
  v2 ^= 0xff;
  for (int i = 0; i < D; ++i) round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

using SipHasher13 = SipHasher<1, 3>;
using SipHasher24 = SipHasher<2, 4>;

extern template class SipHasher<1, 3>;
extern template class SipHasher<2, 4>;

// One-shot SipHash-1-3 of a byte range.
uint64_t siphash13(uint64_t k0, uint64_t k1, std::span<const uint8_t> data) noexcept;

}  // namespace zarn
