// SHA-256 (FIPS 180-4). Two block compressors: the x86 SHA extensions (SHA-NI) when the processor
// has them, a portable scalar one otherwise. The choice is probed once and cached.
//
// Why not libcrypto: its one-shot SHA256() goes through the EVP layer (algorithm fetch, context
// allocation) on every call, which costs several times the compression itself for the 33-, 65- and
// 72-byte inputs the system hashes most; bench_streamable measures both.
#include "zarn/platform/sha256.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
// Gates the SHA-NI functions and their dispatch: where it is undefined, only the portable
// compressor is built and the probe function returns false.
#define ZARN_SHA256_X86 1
#endif

namespace zarn {
namespace {

// The 16-byte alignment is required: sha_ni_quad reads four constants at a time with
// _mm_load_si128, which faults on an unaligned address.
alignas(16) constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must be 1 to 31; with 0, the left shift by 32 would be undefined.
inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }
// Message words are big-endian whatever the host order: bytes 61 62 63 80 give 0x61626380. Reading
// bytewise also lifts any alignment demand on p.
inline uint32_t load_be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

#ifdef ZARN_SHA256_X86
// Lets single functions use these instructions while the rest of the file is built for the
// baseline processor. Code carrying it may therefore run only after the probe has succeeded.
#define ZARN_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// Four rounds (quad `i`, rounds 4i..4i+3) with the message-schedule steps interleaved the way the
// instructions' latencies want them: msg2 finishes the words of quad i+1, msg1 starts quad i+3.
template <int i>
ZARN_SHA_TARGET __attribute__((always_inline)) inline void sha_ni_quad(__m128i& state0, __m128i& state1,
                                                                      __m128i w[4]) {
  // w is a ring of four quads: on entry w[i % 4] holds message words 4i..4i+3, already final.
  __m128i msg = _mm_add_epi32(w[i % 4], _mm_load_si128(reinterpret_cast<const __m128i*>(kRound + 4 * i)));
  // Two rounds use the low two words of msg and return the new ABEF; the old ABEF is by definition
  // the new CDGH. So the two variables swap roles here, and the second rnds2 below swaps them
  // back.
  state1 = _mm_sha256rnds2_epu32(state1, state0, msg);
  if constexpr (i >= 3 && i <= 14) {
    // The words seven places before those being made: for i = 3, t is W[9..12], needed by
    // W[16..19]. It must be read before the msg1 step below overwrites w[(i + 3) % 4].
    __m128i t = _mm_alignr_epi8(w[i % 4], w[(i + 3) % 4], 4);
    w[(i + 1) % 4] = _mm_sha256msg2_epu32(_mm_add_epi32(w[(i + 1) % 4], t), w[i % 4]);
  }
  // Moves the upper two words down, where rnds2 reads them, for rounds 4i+2 and 4i+3.
  msg = _mm_shuffle_epi32(msg, 0x0E);
  state0 = _mm_sha256rnds2_epu32(state0, state1, msg);
  // Begins quad i+3 in the slot of quad i-1, whose words have had their last use. The bounds 1..12
  // here and 3..14 above both produce exactly quads 4 to 15.
  if constexpr (i >= 1 && i <= 12) w[(i + 3) % 4] = _mm_sha256msg1_epu32(w[(i + 3) % 4], w[i % 4]);
}

template <int... i>
ZARN_SHA_TARGET __attribute__((always_inline)) inline void sha_ni_rounds(__m128i& s0, __m128i& s1, __m128i w[4],
                                                                        std::integer_sequence<int, i...>) {
  (sha_ni_quad<i>(s0, s1, w), ...);
}

// The instructions want the state as (A,B,E,F) and (C,D,G,H).
ZARN_SHA_TARGET __attribute__((always_inline)) inline void sha_ni_load(const uint32_t h[8], __m128i& state0,
                                                                      __m128i& state1) {
  // The letters in these remarks run from the highest lane to the lowest, so h[0], loaded into the
  // lowest lane, ends up at the top of ABEF.
  const __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 0xB1);  // CDAB
  state1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + 4)), 0x1B);  // EFGH
  state0 = _mm_alignr_epi8(tmp, state1, 8);       // ABEF
  state1 = _mm_blend_epi16(state1, tmp, 0xF0);    // CDGH
}
// Inverse of sha_ni_load: A returns to the lowest lane and so to h[0].
ZARN_SHA_TARGET __attribute__((always_inline)) inline void sha_ni_store(uint32_t h[8], __m128i state0, __m128i state1) {
  const __m128i tmp = _mm_shuffle_epi32(state0, 0x1B);  // FEBA
  state1 = _mm_shuffle_epi32(state1, 0xB1);             // DCHG
  state0 = _mm_blend_epi16(tmp, state1, 0xF0);          // DCBA
  state1 = _mm_alignr_epi8(state1, tmp, 8);             // HGFE
  _mm_storeu_si128(reinterpret_cast<__m128i*>(h), state0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(h + 4), state1);
}
ZARN_SHA_TARGET __attribute__((always_inline)) inline void sha_ni_message(const uint8_t* data, __m128i w[4]) {
  // Reverses the bytes within each 32-bit lane (lane 0 takes bytes 3, 2, 1, 0), turning big-endian
  // message words into native ones.
  const __m128i bswap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  for (int k = 0; k < 4; ++k)
    w[k] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * k)), bswap);
}

// The state stays in registers in the instructions' lane order across all blocks and is converted
// only once at each end. With blocks == 0 the same state is written back.
ZARN_SHA_TARGET void compress_sha_ni(uint32_t h[8], const uint8_t* data, size_t blocks) noexcept {
  __m128i state0, state1;
  sha_ni_load(h, state0, state1);
  for (; blocks > 0; --blocks, data += 64) {
    const __m128i abef = state0, cdgh = state1;
    __m128i w[4];
    sha_ni_message(data, w);
    sha_ni_rounds(state0, state1, w, std::make_integer_sequence<int, 16>{});
    // Adds the state from before the block, as SHA-256 requires. Lanes match because each quad
    // swaps the roles twice, leaving state0 as ABEF.
    state0 = _mm_add_epi32(state0, abef);
    state1 = _mm_add_epi32(state1, cdgh);
  }
  sha_ni_store(h, state0, state1);
}

// Two compressions, quad by quad: each quad of one is followed by the same quad of the other.
template <int... i>
ZARN_SHA_TARGET __attribute__((always_inline)) inline void sha_ni_rounds2(__m128i& a0, __m128i& a1, __m128i wa[4],
                                                                         __m128i& b0, __m128i& b1, __m128i wb[4],
                                                                         std::integer_sequence<int, i...>) {
  ((sha_ni_quad<i>(a0, a1, wa), sha_ni_quad<i>(b0, b1, wb)), ...);
}

// h0 and h1 must be separate arrays: both are loaded before either is stored. One count drives
// both inputs, so each must hold `blocks` whole blocks.
ZARN_SHA_TARGET void compress2_sha_ni(uint32_t h0[8], const uint8_t* d0, uint32_t h1[8], const uint8_t* d1,
                                      size_t blocks) noexcept {
  __m128i a0, a1, b0, b1;
  sha_ni_load(h0, a0, a1);
  sha_ni_load(h1, b0, b1);
  for (; blocks > 0; --blocks, d0 += 64, d1 += 64) {
    const __m128i sa0 = a0, sa1 = a1, sb0 = b0, sb1 = b1;
    __m128i wa[4], wb[4];
    sha_ni_message(d0, wa);
    sha_ni_message(d1, wb);
    sha_ni_rounds2(a0, a1, wa, b0, b1, wb, std::make_integer_sequence<int, 16>{});
    a0 = _mm_add_epi32(a0, sa0);
    a1 = _mm_add_epi32(a1, sa1);
    b0 = _mm_add_epi32(b0, sb0);
    b1 = _mm_add_epi32(b1, sb1);
  }
  sha_ni_store(h0, a0, a1);
  sha_ni_store(h1, b0, b1);
}

// SSSE3 and SSE4.1 are tested too, since the byte shuffles, alignr and blend need them. A
// processor lacking either CPUID leaf counts as having no support.
bool probe_sha_ni() noexcept {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  const bool sha = b & (1u << 29);
  return ssse3 && sse41 && sha;
}
#endif

}  // namespace

namespace detail {

void sha256_compress_portable(uint32_t h[8], const uint8_t* data, size_t blocks) noexcept {
  for (; blocks > 0; --blocks, data += 64) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) w[i] = load_be32(data + 4 * i);
    // Each word needs those 2, 7, 15 and 16 places back, hence the start at 16. Sums wrap modulo
    // 2^32, as the algorithm demands.
    for (int i = 16; i < 64; ++i) {
      uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
      // (e & f) ^ (~e & g) takes each bit from f where e has a 1 and from g where it has a 0; the
      // three-way form in t2 is the bitwise majority of a, b and c.
      uint32_t t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
      uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      // The shift runs from hh up to a so that each variable is copied before it is overwritten; e
      // must take d + t1 before d changes.
      hh = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += hh;
  }
}

// Does not probe, unlike sha256_compress. Without x86 it falls back to the portable code, so the
// symbol links everywhere.
void sha256_compress_cpu(uint32_t h[8], const uint8_t* data, size_t blocks) noexcept {
#ifdef ZARN_SHA256_X86
  compress_sha_ni(h, data, blocks);
#else
  sha256_compress_portable(h, data, blocks);
#endif
}

// The choice is made once per call, not per block, so passing several blocks together spreads its
// cost.
void sha256_compress(uint32_t h[8], const uint8_t* data, size_t blocks) noexcept {
#ifdef ZARN_SHA256_X86
  if (sha256_has_cpu_extensions()) {
    compress_sha_ni(h, data, blocks);
    return;
  }
#endif
  sha256_compress_portable(h, data, blocks);
}

void sha256_compress2(uint32_t h0[8], const uint8_t* a0, uint32_t h1[8], const uint8_t* a1, size_t blocks) noexcept {
#ifdef ZARN_SHA256_X86
  if (sha256_has_cpu_extensions()) {
    compress2_sha_ni(h0, a0, h1, a1, blocks);
    return;
  }
#endif
  sha256_compress_portable(h0, a0, blocks);
  sha256_compress_portable(h1, a1, blocks);
}

}  // namespace detail

bool sha256_has_cpu_extensions() noexcept {
#ifdef ZARN_SHA256_X86
  static const bool has = probe_sha_ni();  // thread-safe one-time probe
  return has;
#else
  return false;
#endif
}

// buf_ is left as it is: only its first buf_len_ bytes count.
void Sha256::reset() noexcept {
  std::memcpy(h_, detail::kSha256Init, sizeof h_);
  total_ = 0;
  buf_len_ = 0;
}

// Tops up a partly filled buffer, compresses whole blocks straight from the input, then keeps the
// rest. With 200 bytes buffered and 300 arriving, 56 complete the buffer, 192 are compressed in
// place and 52 are kept. On return buf_len_ is below kBuf, which the inline update paths and
// finalize rely on.
void Sha256::update_blocks(const uint8_t* data, size_t len) noexcept {
  total_ += len;
  if (buf_len_ > 0) {
    size_t take = kBuf - buf_len_ < len ? kBuf - buf_len_ : len;
    std::memcpy(buf_ + buf_len_, data, take);
    buf_len_ += take;
    data += take;
    len -= take;
    if (buf_len_ < kBuf) return;
    detail::sha256_compress(h_, buf_, kBuf / 64);
    buf_len_ = 0;
  }
  // The buffer is empty here, so the input's blocks are next in message order.
  if (len >= 64) {
    detail::sha256_compress(h_, data, len / 64);
    data += len & ~size_t(63);
    len &= 63;
  }
  if (len > 0) {
    std::memcpy(buf_, data, len);
    buf_len_ = len;
  }
}

void Sha256::finalize(uint8_t out[32]) noexcept {
  // The buffered whole blocks, then the padding (0x80, zeros, the bit length) in one or two blocks.
  const uint64_t bits = total_ * 8;
  // buf_len_ is at most 255, so whole is at most 3 and the padding block at b always lies inside
  // buf_.
  size_t whole = buf_len_ / 64;
  if (whole) detail::sha256_compress(h_, buf_, whole);
  uint8_t* b = buf_ + whole * 64;
  size_t n = buf_len_ - whole * 64;
  b[n++] = 0x80;
  // n already counts the 0x80, and the length needs the last 8 bytes. A 55-byte remainder gives n
  // = 56 and fits; 56 bytes give 57, so this block is closed and b is reused for a second one.
  if (n > 56) {
    std::memset(b + n, 0, 64 - n);
    detail::sha256_compress(h_, b, 1);
    n = 0;
  }
  std::memset(b + n, 0, 56 - n);
  // The bit count goes in big-endian: for "abc" it is 24, so b[63] is 0x18 and the seven bytes
  // before it are 0.
  for (int i = 0; i < 8; ++i) b[56 + i] = uint8_t(bits >> (56 - 8 * i));
  detail::sha256_compress(h_, b, 1);
  detail::sha256_state_bytes(h_, out);
  reset();
}

Digest32 sha256(std::span<const uint8_t> data) noexcept {
  Digest32 d;
  sha256(data.data(), data.size(), d.data());
  return d;
}

void sha256(const uint8_t* data, size_t len, uint8_t out[32]) noexcept {
  // The streaming state is as fast as a dedicated one-pass routine here (measured): whole blocks
  // go straight from the input to the compressor in both.
  Sha256 s;
  // An empty range may come with a null pointer: update() does not touch data when len is 0.
  s.update(data, len);
  s.finalize(out);
}

}  // namespace zarn
