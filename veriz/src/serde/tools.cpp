// Readers that build nothing: the serialized length and the tree hash straight from the bytes.
#include <bit>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "veriz/serde.h"
#include "veriz/serde/measure.h"
#include "veriz/serde/parse_atom.h"
#include "veriz/serde/tree_hash_primitives.h"

namespace veriz {

namespace {

// Where a scan of a run stopped, and the values still to read there (none: the value ended just
// before pos).
struct RunEnd {
  const uint8_t* pos;
  uint64_t pending;
};

#if defined(__SSE2__)
// Without -mpopcnt std::popcount is a library call; 16 bits fold in a few operations.
constexpr unsigned popcount16(unsigned x) noexcept {
  x = x - ((x >> 1) & 0x5555u);
  x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
  x = (x + (x >> 4)) & 0x0F0Fu;
  return (x + (x >> 8)) & 0x1Fu;
}
static_assert(popcount16(0) == 0 && popcount16(0xFFFF) == 16 && popcount16(0x8001) == 2);

// The scans below take runs of pairs and one-byte atoms (FF and 00..80) many bytes at a time: each
// pair adds one value to read, each atom takes one away. They stop before the first byte that
// starts anything longer, or at the end of the value (no values pending, `pos` just past it). They
// read whole chunks inside the input only, so a value cut short is left for the byte-wise loop to
// report. Position and count come back by value (RunEnd), so the byte-wise loop keeps them in
// registers.

[[gnu::always_inline]] inline __m128i load16(const uint8_t* at) noexcept {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
// FF in each lane that holds the prefix of a longer atom or of a back-reference: 81..FE, which are
// -127..-2 signed.
[[gnu::always_inline]] inline __m128i longer16(__m128i v) noexcept {
  return _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(-128)), _mm_cmplt_epi8(v, _mm_set1_epi8(-1)));
}

// N = 32 or 64 bytes at once, when more than N values are pending (so the value cannot end in
// them): false, moving nothing, if they hold a longer atom.
template <int N>
[[gnu::always_inline]] inline bool pair_run_step16(const uint8_t*& pos, uint64_t& pending) noexcept {
  static_assert(N == 32 || N == 64);
  const __m128i first = load16(pos);
  __m128i any = longer16(first), pairs = _mm_cmpeq_epi8(first, _mm_set1_epi8(-1));
  for (int i = 16; i < N; i += 16) {
    const __m128i v = load16(pos + i);
    any = _mm_or_si128(any, longer16(v));
    pairs = _mm_add_epi8(pairs, _mm_cmpeq_epi8(v, _mm_set1_epi8(-1)));  // minus the pairs per lane
  }
  if (_mm_movemask_epi8(any)) return false;
  const __m128i zero = _mm_setzero_si128();
  const __m128i sums = _mm_sad_epu8(_mm_sub_epi8(zero, pairs), zero);  // two 64-bit lanes
  pending = pending + 2 * static_cast<unsigned>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4)) - N;
  pos += N;
  return true;
}

// One 16-byte chunk, where the value may end. True when the whole chunk was a run and the scan
// goes on; otherwise `pos` stands at the chunk's first longer atom, or past the value's end
// (`ended`). kPopcnt: the caller is built for a processor with the popcount instruction.
template <bool kPopcnt>
[[gnu::always_inline]] inline bool pair_run_chunk(const uint8_t*& pos, uint64_t& pending, bool& ended) noexcept {
  const auto count = [](unsigned mask) { return kPopcnt ? unsigned(std::popcount(mask)) : popcount16(mask); };
  const __m128i v = load16(pos);
  const __m128i pair = _mm_cmpeq_epi8(v, _mm_set1_epi8(-1));
  const unsigned other_mask = static_cast<unsigned>(_mm_movemask_epi8(longer16(v)));
  const unsigned pair_mask = static_cast<unsigned>(_mm_movemask_epi8(pair));
  const unsigned run = other_mask ? std::countr_zero(other_mask) : 16u;
  const unsigned in_run = (1u << run) - 1;
  if (pending <= 16) {
    // Find the first byte where the running count reaches the values pending.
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
      return false;
    }
  }
  if (other_mask == 0) [[likely]] {
    // A constant step: the next chunk's load does not wait on this one's bytes.
    pending = pending + 2 * count(pair_mask) - 16;
    pos += 16;
    return true;
  }
  pending = pending + 2 * count(pair_mask & in_run) - run;
  pos += run;
  return false;
}

RunEnd skip_pair_runs_sse2(const uint8_t* pos, const uint8_t* end, uint64_t pending) noexcept {
  // The scan starts after a run of pairs: while it goes on, 32 pairs at a time (no value ends
  // inside a run of pairs, whatever is pending).
  const __m128i ff = _mm_set1_epi8(-1);
  while (end - pos >= 32 &&
         _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(load16(pos), ff), _mm_cmpeq_epi8(load16(pos + 16), ff))) == 0xFFFF) {
    pending += 32;
    pos += 32;
  }
  bool ended = false;
  while (end - pos >= 16) {
    // Far from the value's end, 64 or 32 bytes with no longer atom go at once; after each, the
    // widest step that fits is tried again.
    if (pending > 64 && end - pos >= 64) {
      if (pair_run_step16<64>(pos, pending)) continue;
    } else if (pending > 32 && end - pos >= 32) {
      if (pair_run_step16<32>(pos, pending)) continue;
    }
    if (!pair_run_chunk<false>(pos, pending, ended)) break;
  }
  return {pos, ended ? 0 : pending};
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VERIZ_PAIR_RUNS_AVX2 1
// N = 64 or 128 bytes in 32-byte vectors. Plus 7F, the prefixes of longer atoms and of
// back-references (81..FE) are 00..7D and the bytes of a run (00..80, FF) 7E and above, so one
// unsigned minimum tells whether the N bytes hold none; FF less FE, saturated, is 1 and every other
// byte of a run 0, so one sum of absolute differences counts the pairs.
template <int N>
[[gnu::target("avx2,popcnt,bmi")]] inline bool pair_run_step32(const uint8_t*& pos, uint64_t& pending) noexcept {
  static_assert(N == 64 || N == 128);
  const __m256i shift = _mm256_set1_epi8(0x7F);
  const __m256i fe = _mm256_set1_epi8(static_cast<char>(0xFE));
  __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pos));
  __m256i least = _mm256_add_epi8(v, shift), pairs = _mm256_subs_epu8(v, fe);
  for (int i = 32; i < N; i += 32) {
    v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pos + i));
    least = _mm256_min_epu8(least, _mm256_add_epi8(v, shift));
    pairs = _mm256_add_epi8(pairs, _mm256_subs_epu8(v, fe));
  }
  const __m256i in_run = _mm256_cmpeq_epi8(_mm256_max_epu8(least, _mm256_set1_epi8(0x7E)), least);
  if (_mm256_movemask_epi8(in_run) != -1) return false;
  const __m256i sums = _mm256_sad_epu8(pairs, _mm256_setzero_si256());  // four 64-bit lanes
  const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  const auto count = static_cast<unsigned>(_mm_cvtsi128_si32(_mm_add_epi64(half, _mm_unpackhi_epi64(half, half))));
  pending = pending + 2 * count - N;
  pos += N;
  return true;
}

// Every processor with AVX2 has POPCNT and BMI1 (tzcnt).
[[gnu::target("avx2,popcnt,bmi")]] RunEnd skip_pair_runs_avx2(const uint8_t* pos, const uint8_t* end,
                                                            uint64_t pending) noexcept {
  const __m256i ff = _mm256_set1_epi8(-1);
  while (end - pos >= 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pos));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pos + 32));
    if (_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, ff), _mm256_cmpeq_epi8(b, ff))) != -1) break;
    pending += 64;
    pos += 64;
  }
  bool ended = false;
  while (end - pos >= 16) {
    if (pending > 128 && end - pos >= 128) {
      if (pair_run_step32<128>(pos, pending)) continue;
    }
    if (pending > 64 && end - pos >= 64) {
      if (pair_run_step32<64>(pos, pending)) continue;
    } else if (pending > 32 && end - pos >= 32) {
      if (pair_run_step16<32>(pos, pending)) continue;
    }
    if (!pair_run_chunk<true>(pos, pending, ended)) break;
  }
  return {pos, ended ? 0 : pending};
}

bool has_avx2() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
#endif
#endif

// Pairs seen since the last longer atom before the chunked scan takes over: fewer, and a scan of
// mostly atoms (a block's generator) would pay for chunks it leaves at the first atom prefix.
constexpr unsigned kPairsBeforeChunks = 8;

// What a scan found: the length, or why there is none. Small enough to come back in registers;
// the error values are made only where a caller wants them.
struct Measured {
  enum Outcome : uint8_t { Ok, Eof, Bad } outcome;
  uint64_t length;
};
constexpr Measured kEof{Measured::Eof, 0};
constexpr Measured kBad{Measured::Bad, 0};

IoResult<uint64_t> as_result(Measured m) {
  if (m.outcome == Measured::Ok) return m.length;
  return zarn::Err(m.outcome == Measured::Eof ? IoError::unexpected_eof() : IoError::bad_encoding());
}

// The byte-wise scan, handing runs of pairs to `Skip` (none: byte by byte throughout).
template <RunEnd (*Skip)(const uint8_t*, const uint8_t*, uint64_t) noexcept>
Measured measure_with(std::span<const uint8_t> bytes) noexcept {
  // Pointers rather than offsets: each atom's length is loaded from where the last one ended, so
  // the load's latency is the loop's.
  const uint8_t* const begin = bytes.data();
  const uint8_t* const end = begin + bytes.size();
  const uint8_t* p = begin;
  uint64_t pending = 1;
  unsigned pairs = 0;
  // 81..BF: the prefix and a body of up to 63 bytes, the common atom. The next position is the
  // byte plus one addition away, which is the loop's latency; the body must lie in the input.
  const auto is_short_atom = [](uint8_t b) { return static_cast<unsigned>(b) - 0x81u < 0x3Fu; };
  const auto skip_short_atom = [&](uint8_t b) {
    if (static_cast<size_t>(b) - 0x80u >= static_cast<size_t>(end - p)) [[unlikely]] return false;
    p += static_cast<size_t>(b) - 0x7Fu;
    pairs = 0;
    return true;
  };
  while (pending > 0) {
    if (p == end) return kEof;
    uint8_t b = *p;
    if (is_short_atom(b)) {
      if (!skip_short_atom(b)) return kBad;
      --pending;
      continue;
    }
    ++p;
    if (b == 0xFF) [[likely]] {
      // A pair whose first is the common atom (each item of a list of atoms): both in one step.
      // The pair adds a value to read and the atom takes it, so `pending` stays. (Pairs of
      // one-byte atoms are left to the counting below, which hands long runs of them to Skip.)
      if (p != end && is_short_atom(*p)) {
        if (!skip_short_atom(*p)) return kBad;
        continue;
      }
      ++pending;
      if (++pairs >= kPairsBeforeChunks) [[unlikely]] {
        pairs = 0;
        if constexpr (Skip != nullptr) {
          const RunEnd r = Skip(p, end, pending);
          p = r.pos;
          pending = r.pending;
        }
      }
      continue;
    }
    if (b == 0xFE) {
      if (p == end) return kEof;
      b = *p++;
      // A path atom below 0x80 is that one byte; otherwise skip its body like any atom's.
    }
    if (b > 0x80) {
      pairs = 0;
      size_t length;
      if (b < 0xC0) {
        length = b & 0x3F;  // after a back-reference marker; the common case is above
      } else if (b < 0xE0) {
        if (p == end) return kEof;
        length = (static_cast<size_t>(b & 0x1F) << 8) | *p++;
      } else {
        ReadCursor cursor(bytes);
        cursor.pos = static_cast<size_t>(p - begin);
        AtomLength len{};
        const AtomLengthStatus status = decode_atom_length_status(cursor, b, len);
        if (status != AtomLengthStatus::Ok) return status == AtomLengthStatus::Eof ? kEof : kBad;
        p = begin + cursor.pos;
        if (len.length > static_cast<uint64_t>(end - p)) return kBad;
        length = static_cast<size_t>(len.length);
      }
      // A body that runs past the end is refused: the measured value would not lie in the input.
      if (length > static_cast<size_t>(end - p)) return kBad;
      p += length;
    }
    --pending;
  }
  return {Measured::Ok, static_cast<uint64_t>(p - begin)};
}

}  // namespace

namespace detail {

std::vector<PairRunScan> pair_run_scans() {
  std::vector<PairRunScan> out{PairRunScan::ByteWise};
#if defined(__SSE2__)
  out.push_back(PairRunScan::Sse2);
#if defined(VERIZ_PAIR_RUNS_AVX2)
  if (has_avx2()) out.push_back(PairRunScan::Avx2);
#endif
#endif
  return out;
}

IoResult<uint64_t> measure_serialized_length(std::span<const uint8_t> bytes, PairRunScan scan) {
  switch (scan) {
#if defined(__SSE2__)
    case PairRunScan::Sse2:
      return as_result(measure_with<&skip_pair_runs_sse2>(bytes));
#if defined(VERIZ_PAIR_RUNS_AVX2)
    case PairRunScan::Avx2:
      return as_result(measure_with<&skip_pair_runs_avx2>(bytes));
#endif
#endif
    default:
      return as_result(measure_with<nullptr>(bytes));
  }
}

}  // namespace detail

namespace {

// The widest scan this processor runs, chosen once.
Measured measure_fastest(std::span<const uint8_t> bytes) noexcept {
#if defined(VERIZ_PAIR_RUNS_AVX2)
  static const bool avx2 = has_avx2();
  if (avx2) return measure_with<&skip_pair_runs_avx2>(bytes);
#endif
#if defined(__SSE2__)
  return measure_with<&skip_pair_runs_sse2>(bytes);
#else
  return measure_with<nullptr>(bytes);
#endif
}

}  // namespace

IoResult<uint64_t> measure_serialized_length(std::span<const uint8_t> bytes) {
  return as_result(measure_fastest(bytes));
}

uint64_t try_measure_serialized_length(std::span<const uint8_t> bytes) noexcept {
  const Measured m = measure_fastest(bytes);
  return m.outcome == Measured::Ok ? m.length : 0;
}

IoResult<zarn::Digest32> tree_hash_from_bytes(std::span<const uint8_t> bytes) {
  enum class Op : uint8_t { Parse, Cons };
  ReadCursor cursor(bytes);
  std::vector<Op> ops;
  std::vector<zarn::Digest32> hashes;
  ops.reserve(64);
  hashes.reserve(64);
  // Messages are hashed two at a time (tree_hash_primitives.h), each into its slot of `hashes`.
  TreeHashPairer pairer([&](TreeHashDest d, const zarn::Digest32& h) { hashes[d.slot] = h; });
  ops.push_back(Op::Parse);
  while (!ops.empty()) {
    Op op = ops.back();
    ops.pop_back();
    if (op == Op::Cons) {
      // The rest's hash is on top, the first's under it; the pair's takes the first's slot.
      const uint32_t first_slot = static_cast<uint32_t>(hashes.size() - 2);
      if (pairer.holding() && pairer.held().slot >= first_slot) pairer.flush();
      tree_hash_pair_message(pairer.next(), hashes[first_slot], hashes[first_slot + 1]);
      hashes.pop_back();
      pairer.submit({first_slot, 0});
      continue;
    }
    if (cursor.remaining() == 0) return zarn::Err(IoError::unexpected_eof());
    uint8_t b = cursor.data[cursor.pos++];
    if (b == 0xFF) [[likely]] {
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
      if (body.size() >= 2 && body.size() <= kTreeHashMessageAtomMax) {
        tree_hash_atom_message(pairer.next(), body);
        hashes.emplace_back();
        pairer.submit({static_cast<uint32_t>(hashes.size() - 1), 0});
      } else {
        hashes.push_back(tree_hash_atom(body));
      }
    }
  }
  pairer.flush();
  if (hashes.size() != 1) fatal("tree_hash_from_bytes: hash stack out of step");
  return hashes.back();
}

}  // namespace veriz
