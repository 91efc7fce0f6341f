// Readers that build nothing: the serialized length and the tree hash straight from the bytes.
#include <bit>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "veriz/serde.h"
#include "veriz/serde/parse_atom.h"
#include "veriz/serde/tree_hash_primitives.h"

namespace veriz {

namespace {

#if defined(__SSE2__)
// Without -mpopcnt std::popcount is a library call; 16 bits fold in a few operations.
constexpr unsigned popcount16(unsigned x) noexcept {
  x = x - ((x >> 1) & 0x5555u);
  x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
  x = (x + (x >> 4)) & 0x0F0Fu;
  return (x + (x >> 8)) & 0x1Fu;
}
static_assert(popcount16(0) == 0 && popcount16(0xFFFF) == 16 && popcount16(0x8001) == 2);

// Runs of pairs and one-byte atoms (FF and 00..80), 16 bytes at a time: each pair adds one value to
// read, each atom takes one away. Stops before the first chunk byte that starts anything longer,
// or at the end of the value (returns true, `pos` just past it). It reads whole chunks inside the
// input only, so a value cut short is left for the byte-wise loop to report.
bool skip_pair_runs(const uint8_t*& pos_io, const uint8_t* end, uint64_t& pending_io) noexcept {
  const uint8_t* pos = pos_io;
  uint64_t pending = pending_io;
  const __m128i ff = _mm_set1_epi8(-1);
  const __m128i nil = _mm_set1_epi8(-128);
  const __m128i zero = _mm_setzero_si128();
  // Signed, 81..FE are -127..-2: the prefixes of longer atoms and of back-references.
  const auto longer = [&](__m128i v) { return _mm_andnot_si128(_mm_cmpeq_epi8(v, nil), _mm_cmplt_epi8(v, ff)); };
  const auto load = [](const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
  bool ended = false;
  const auto pair_count = [&](__m128i counts) {  // counts: minus the pairs in each lane
    const __m128i sums = _mm_sad_epu8(_mm_sub_epi8(zero, counts), zero);  // two 64-bit lanes
    return static_cast<unsigned>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
  };
  while (end - pos >= 16) {
    // Far from the value's end, 64 or 32 bytes with no longer atom go at once.
    while (pending > 64 && end - pos >= 64) {
      const __m128i a = load(pos), b = load(pos + 16), d = load(pos + 32), e = load(pos + 48);
      const __m128i any = _mm_or_si128(_mm_or_si128(longer(a), longer(b)), _mm_or_si128(longer(d), longer(e)));
      if (_mm_movemask_epi8(any)) break;
      const __m128i pairs = _mm_add_epi8(_mm_add_epi8(_mm_cmpeq_epi8(a, ff), _mm_cmpeq_epi8(b, ff)),
                                         _mm_add_epi8(_mm_cmpeq_epi8(d, ff), _mm_cmpeq_epi8(e, ff)));
      pending = pending + 2 * pair_count(pairs) - 64;
      pos += 64;
    }
    while (pending > 32 && end - pos >= 32) {
      const __m128i a = load(pos), b = load(pos + 16);
      if (_mm_movemask_epi8(_mm_or_si128(longer(a), longer(b)))) break;
      pending = pending + 2 * pair_count(_mm_add_epi8(_mm_cmpeq_epi8(a, ff), _mm_cmpeq_epi8(b, ff))) - 32;
      pos += 32;
    }
    if (end - pos < 16) break;
    const __m128i v = load(pos);
    const __m128i pair = _mm_cmpeq_epi8(v, ff);
    const __m128i other = longer(v);
    const unsigned other_mask = static_cast<unsigned>(_mm_movemask_epi8(other));
    const unsigned pair_mask = static_cast<unsigned>(_mm_movemask_epi8(pair));
    const unsigned run = other_mask ? std::countr_zero(other_mask) : 16u;
    const unsigned in_run = run == 16 ? 0xFFFFu : (1u << run) - 1;
    if (pending <= 16) {
      // The value can end in this chunk: find the first byte where the running count reaches it.
      __m128i step = _mm_sub_epi8(_mm_and_si128(pair, _mm_set1_epi8(2)), _mm_set1_epi8(1));
      step = _mm_add_epi8(step, _mm_slli_si128(step, 1));
      step = _mm_add_epi8(step, _mm_slli_si128(step, 2));
      step = _mm_add_epi8(step, _mm_slli_si128(step, 4));
      step = _mm_add_epi8(step, _mm_slli_si128(step, 8));
      const __m128i done = _mm_cmpeq_epi8(step, _mm_set1_epi8(static_cast<char>(-static_cast<int>(pending))));
      const unsigned end_mask = static_cast<unsigned>(_mm_movemask_epi8(done)) & in_run;
      if (end_mask) {
        pos += std::countr_zero(end_mask) + 1;
        ended = true;
        break;
      }
    }
    pending = pending + 2 * popcount16(pair_mask & in_run) - run;
    pos += run;
    if (run < 16) break;
  }
  pos_io = pos;
  pending_io = pending;
  return ended;
}
#endif

// Pairs seen since the last longer atom before the chunked scan takes over: fewer, and a scan of
// mostly atoms (a block's generator) would pay for chunks it leaves at the first atom prefix.
constexpr unsigned kPairsBeforeChunks = 8;

}  // namespace

IoResult<uint64_t> measure_serialized_length(std::span<const uint8_t> bytes) {
  // Pointers rather than offsets: each atom's length is loaded from where the last one ended, so
  // the load's latency is the loop's.
  const uint8_t* const begin = bytes.data();
  const uint8_t* const end = begin + bytes.size();
  const uint8_t* p = begin;
  uint64_t pending = 1;
  [[maybe_unused]] unsigned pairs = 0;
  while (pending > 0) {
    if (p == end) return zarn::Err(IoError::unexpected_eof());
    uint8_t b = *p++;
    if (b == 0xFF) {
      ++pending;
#if defined(__SSE2__)
      if (++pairs >= kPairsBeforeChunks) {
        pairs = 0;
        if (skip_pair_runs(p, end, pending)) break;
      }
#endif
      continue;
    }
    if (b == 0xFE) {
      if (p == end) return zarn::Err(IoError::unexpected_eof());
      b = *p++;
      // A path atom below 0x80 is that one byte; otherwise skip its body like any atom's.
    }
    if (b > 0x80) {
      pairs = 0;
      size_t length;
      if (b < 0xC0) {
        length = b & 0x3F;  // one prefix byte: a body of up to 63 bytes, the common case
      } else if (b < 0xE0) {
        if (p == end) return zarn::Err(IoError::unexpected_eof());
        length = (static_cast<size_t>(b & 0x1F) << 8) | *p++;
      } else {
        ReadCursor cursor(bytes);
        cursor.pos = static_cast<size_t>(p - begin);
        ZARN_TRY(len, decode_atom_length(cursor, b));
        if (len.length > bytes.size() - cursor.pos) return zarn::Err(IoError::bad_encoding());
        length = static_cast<size_t>(len.length);
        p = begin + cursor.pos;
      }
      // A body that runs past the end is refused: the measured value would not lie in the input.
      if (length > static_cast<size_t>(end - p)) return zarn::Err(IoError::bad_encoding());
      p += length;
    }
    --pending;
  }
  return static_cast<uint64_t>(p - begin);
}

IoResult<zarn::Digest32> tree_hash_from_bytes(std::span<const uint8_t> bytes) {
  enum class Op : uint8_t { Parse, Cons };
  ReadCursor cursor(bytes);
  std::vector<Op> ops;
  std::vector<zarn::Digest32> hashes;
  ops.reserve(64);
  hashes.reserve(64);
  ops.push_back(Op::Parse);
  while (!ops.empty()) {
    Op op = ops.back();
    ops.pop_back();
    if (op == Op::Cons) {
      zarn::Digest32 rest = hashes.back();
      hashes.pop_back();
      hashes.back() = tree_hash_pair(hashes.back(), rest);
      continue;
    }
    if (cursor.remaining() == 0) return zarn::Err(IoError::unexpected_eof());
    uint8_t b = cursor.data[cursor.pos++];
    if (b == 0xFF) {
      ops.push_back(Op::Cons);
      ops.push_back(Op::Parse);
      ops.push_back(Op::Parse);
    } else if (b == 0x80) {
      hashes.push_back(kNilTreeHash);
    } else if (b == 0x01) {
      hashes.push_back(kOneTreeHash);
    } else {
      // 0xFE is an over-long prefix here, refused by decode_atom_length.
      ZARN_TRY(body, read_atom_bytes(cursor, b));
      hashes.push_back(tree_hash_atom(body));
    }
  }
  if (hashes.size() != 1) fatal("tree_hash_from_bytes: hash stack out of step");
  return hashes.back();
}

}  // namespace veriz
