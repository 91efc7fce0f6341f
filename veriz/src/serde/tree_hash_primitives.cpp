// Short messages are padded by hand and handed to the block compressor directly: the tree hash
// is dominated by 65-byte pair messages (exactly two blocks) and short atoms (one block).
#include "veriz/serde/tree_hash_primitives.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define VERIZ_TREE_HASH_SSE2 1
#endif

namespace veriz {
namespace {

#ifdef VERIZ_TREE_HASH_SSE2
// Byte-swaps each 32-bit lane (SSE2 has no byte shuffle).
inline __m128i bswap32x4(__m128i x) noexcept {
  x = _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
  x = _mm_shufflelo_epi16(x, 0xB1);
  return _mm_shufflehi_epi16(x, 0xB1);
}
// [b15, a0 .. a14]: 16 bytes of a message that runs one byte behind its source.
inline __m128i shift_in(__m128i a, __m128i b) noexcept {
  return _mm_or_si128(_mm_slli_si128(a, 1), _mm_srli_si128(b, 15));
}
#endif

// Whole-vector loads and stores throughout, so the compressor's state and the next message are
// forwarded from the stores that made them rather than stalling on mismatched widths.
inline zarn::Digest32 state_to_digest(const uint32_t h[8]) noexcept {
#ifdef VERIZ_TREE_HASH_SSE2
  zarn::Digest32 out;
  __m128i lo = bswap32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)));
  __m128i hi = bswap32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + 4)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data()), lo);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + 16), hi);
  return out;
#else
  uint32_t be[8];
  for (int i = 0; i < 8; ++i) be[i] = __builtin_bswap32(h[i]);
  zarn::Digest32 out;
  std::memcpy(out.data(), be, 32);
  return out;
#endif
}

inline void store_bit_length(uint8_t* end, uint64_t message_bytes) noexcept {
  uint64_t be = __builtin_bswap64(message_bytes * 8);
  std::memcpy(end - 8, &be, 8);
}

// Pads a message of `len` bytes already placed at buf[0, len) in place; `buf` has room for
// `blocks` * 64 bytes, enough for the message, the 0x80 byte and the 8-byte bit length.
inline void pad_short(uint8_t* buf, size_t len, size_t blocks) noexcept {
  size_t total = blocks * 64;
  buf[len] = 0x80;
  std::memset(buf + len + 1, 0, total - len - 1 - 8);
  store_bit_length(buf + total, len);
}

// The two blocks of a pair message, 02 || first || rest, with the padding already in place.
struct PairTemplate {
  alignas(16) uint8_t bytes[128] = {};
  constexpr PairTemplate() {
    bytes[0] = 0x02;
    bytes[65] = 0x80;
    bytes[126] = (65 * 8) >> 8;
    bytes[127] = (65 * 8) & 0xFF;
  }
};
constexpr PairTemplate kPairTemplate;

// Longer atoms: the first block is the 01 byte and 63 bytes of the atom, whole blocks then go
// straight from the atom to the compressor, and the tail is padded in a local buffer.
zarn::Digest32 hash_atom_long(std::span<const uint8_t> bytes) noexcept {
  uint32_t h[8];
  std::memcpy(h, zarn::detail::kSha256Init, sizeof h);
  alignas(16) uint8_t buf[128];
  buf[0] = 0x01;
  std::memcpy(buf + 1, bytes.data(), 63);
  zarn::detail::sha256_compress(h, buf, 1);
  const uint8_t* p = bytes.data() + 63;
  size_t left = bytes.size() - 63;
  if (left >= 64) {
    zarn::detail::sha256_compress(h, p, left / 64);
    p += left & ~size_t(63);
    left &= 63;
  }
  if (left > 0) std::memcpy(buf, p, left);
  size_t blocks = left <= 55 ? 1 : 2;
  size_t total = blocks * 64;
  buf[left] = 0x80;
  std::memset(buf + left + 1, 0, total - left - 1 - 8);
  store_bit_length(buf + total, static_cast<uint64_t>(bytes.size()) + 1);
  zarn::detail::sha256_compress(h, buf, blocks);
  return state_to_digest(h);
}

// One-byte atoms (operators, small integers) are the most common atoms of all: their 256 hashes
// are computed once per process.
struct OneByteHashes {
  zarn::Digest32 table[256];
  OneByteHashes() noexcept {
    for (int b = 0; b < 256; ++b) {
      const uint8_t byte = static_cast<uint8_t>(b);
      TreeHashMessage m;
      tree_hash_atom_message(m, std::span<const uint8_t>(&byte, 1));
      table[b] = tree_hash_message(m);
    }
  }
};

}  // namespace

const zarn::Digest32* tree_hash_one_byte_atoms() noexcept {
  static const OneByteHashes hashes;
  return hashes.table;
}

namespace {

// The two blocks of a pair message at buf.
inline void write_pair_message(uint8_t* buf, const zarn::Digest32& first, const zarn::Digest32& rest) noexcept {
#ifdef VERIZ_TREE_HASH_SSE2
  auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  auto store = [&](int i, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(buf + 16 * i), v); };
  const __m128i f0 = load(first.data()), f1 = load(first.data() + 16);
  const __m128i r0 = load(rest.data()), r1 = load(rest.data() + 16);
  store(0, shift_in(f0, _mm_slli_si128(_mm_cvtsi32_si128(0x02), 15)));
  store(1, shift_in(f1, f0));
  store(2, shift_in(r0, f1));
  store(3, shift_in(r1, r0));
  store(4, shift_in(_mm_cvtsi32_si128(0x80), r1));
  store(5, _mm_setzero_si128());
  store(6, _mm_setzero_si128());
  store(7, load(kPairTemplate.bytes + 112));
#else
  std::memcpy(buf, kPairTemplate.bytes, 128);
  std::memcpy(buf + 1, first.data(), 32);
  std::memcpy(buf + 33, rest.data(), 32);
#endif
}

}  // namespace

zarn::Digest32 tree_hash_atom(std::span<const uint8_t> bytes) noexcept {
  if (bytes.size() == 1) return tree_hash_one_byte_atoms()[bytes[0]];
  if (bytes.size() > kTreeHashMessageAtomMax) return hash_atom_long(bytes);
  TreeHashMessage m;
  tree_hash_atom_message(m, bytes);
  return tree_hash_message(m);
}

zarn::Digest32 tree_hash_pair(const zarn::Digest32& first, const zarn::Digest32& rest) noexcept {
  TreeHashMessage m;
  tree_hash_pair_message(m, first, rest);
  return tree_hash_message(m);
}

void tree_hash_pair_message(TreeHashMessage& m, const zarn::Digest32& first, const zarn::Digest32& rest) noexcept {
  write_pair_message(m.bytes, first, rest);
  m.blocks = 2;
}

void tree_hash_atom_message(TreeHashMessage& m, std::span<const uint8_t> bytes) noexcept {
  const size_t len = bytes.size() + 1;
  m.bytes[0] = 0x01;
  if (!bytes.empty()) std::memcpy(m.bytes + 1, bytes.data(), bytes.size());
  m.blocks = len <= 55 ? 1 : 2;
  pad_short(m.bytes, len, m.blocks);
}

zarn::Digest32 tree_hash_message(const TreeHashMessage& m) noexcept {
  uint32_t h[8];
  std::memcpy(h, zarn::detail::kSha256Init, sizeof h);
  zarn::detail::sha256_compress(h, m.bytes, m.blocks);
  return state_to_digest(h);
}

void tree_hash_messages(const TreeHashMessage& a, zarn::Digest32& hash_a, const TreeHashMessage& b,
                        zarn::Digest32& hash_b) noexcept {
  uint32_t ha[8], hb[8];
  std::memcpy(ha, zarn::detail::kSha256Init, sizeof ha);
  std::memcpy(hb, zarn::detail::kSha256Init, sizeof hb);
  const uint32_t both = a.blocks < b.blocks ? a.blocks : b.blocks;
  zarn::detail::sha256_compress2(ha, a.bytes, hb, b.bytes, both);
  if (a.blocks > both) zarn::detail::sha256_compress(ha, a.bytes + 64 * both, a.blocks - both);
  if (b.blocks > both) zarn::detail::sha256_compress(hb, b.bytes + 64 * both, b.blocks - both);
  hash_a = state_to_digest(ha);
  hash_b = state_to_digest(hb);
}

}  // namespace veriz
