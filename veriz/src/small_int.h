// Small-integer helpers for the integer operators: atoms of at most 8 bytes are read into int64
// and intermediate results kept in 128 bits, so the common case never touches GMP. Every helper
// produces exactly the values, lengths and atom bytes the GMP path produces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include <gmp.h>

#include "veriz/allocator.h"
#include "veriz/node.h"
#include "veriz/number.h"

namespace veriz::small_int {

__extension__ typedef __int128 i128;
__extension__ typedef unsigned __int128 u128;

inline constexpr size_t kMaxSmallAtom = 8;
static_assert(sizeof(mp_limb_t) == 8, "limbs are read and written as 64-bit words");

// The bytes (at most 8) as an unsigned big-endian integer. Whole 4-, 2- and 1-byte loads chosen
// by the bits of the length replace a byte loop whose trip count the branch predictor cannot see.
inline uint64_t read_u64(std::span<const uint8_t> b) noexcept {
  const uint8_t* p = b.data();
  size_t n = b.size();
  if (n == 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
  }
  uint64_t v = 0;
  if (n & 4) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    v = __builtin_bswap32(w);
    p += 4;
  }
  if (n & 2) {
    uint16_t w;
    std::memcpy(&w, p, 2);
    v = v << 16 | __builtin_bswap16(w);
    p += 2;
  }
  if (n & 1) v = v << 8 | *p;
  return v;
}

// The atom's bytes (at most 8) as a big-endian two's-complement integer; empty is 0.
inline int64_t read_i64(std::span<const uint8_t> b) noexcept {
  if (b.empty()) return 0;
  unsigned pad = static_cast<unsigned>(64 - 8 * b.size());  // sign-extend from the first byte's top bit
  return static_cast<int64_t>(read_u64(b) << pad) >> pad;
}

inline unsigned bit_length(u128 m) noexcept {
  uint64_t hi = static_cast<uint64_t>(m >> 64);
  if (hi != 0) return 128 - static_cast<unsigned>(__builtin_clzll(hi));
  uint64_t lo = static_cast<uint64_t>(m);
  return lo == 0 ? 0 : 64 - static_cast<unsigned>(__builtin_clzll(lo));
}

inline u128 magnitude(i128 v) noexcept { return v < 0 ? ~static_cast<u128>(v) + 1 : static_cast<u128>(v); }

// Bytes of |v|, 0 for zero (128 and -128 both give 1).
inline uint64_t magnitude_len(i128 v) noexcept { return (bit_length(magnitude(v)) + 7) / 8; }

// Length of v's canonical atom: the shortest two's-complement form, zero empty.
inline size_t canonical_size(i128 v) noexcept {
  if (v == 0) return 0;
  // For v < 0 the form is the complement of (-v - 1), which needs a clear top bit.
  u128 m = v < 0 ? ~static_cast<u128>(v) : static_cast<u128>(v);
  return bit_length(m) / 8 + 1;
}

// Writes v's canonical atom (canonical_size(v) bytes, at most 17) into out.
inline void write_canonical(i128 v, uint8_t* out) noexcept {
  size_t len = canonical_size(v);
  if (len <= 8) {
    // The value fits 64 bits: its low `len` big-endian bytes are the form.
    uint64_t be = __builtin_bswap64(static_cast<uint64_t>(v));
    std::memcpy(out, reinterpret_cast<const uint8_t*>(&be) + (8 - len), len);
    return;
  }
  u128 u = static_cast<u128>(v);
  uint8_t fill = v < 0 ? 0xFF : 0x00;
  for (size_t i = 0; i < len; ++i) {
    size_t shift = 8 * (len - 1 - i);
    out[i] = shift >= 128 ? fill : static_cast<uint8_t>(u >> shift);
  }
}

inline bool fits_i64(i128 v) noexcept { return v == static_cast<i128>(static_cast<int64_t>(v)); }

// canonical_size for a 64-bit value: the bit length of v (of ~v when v < 0) plus a sign bit, in
// whole bytes; `m | 1` only keeps the count defined for -1, whose answer it does not change.
inline size_t canonical_size_i64(int64_t v) noexcept {
  uint64_t m = static_cast<uint64_t>(v ^ (v >> 63));
  return v == 0 ? 0 : (64 - static_cast<size_t>(__builtin_clzll(m | 1))) / 8 + 1;
}

inline NodeResult new_number(Allocator& a, i128 v) {
  if (fits_i64(v)) {
    int64_t w = static_cast<int64_t>(v);
    return a.new_atom_from_word(static_cast<uint64_t>(w), canonical_size_i64(w));
  }
  uint8_t buf[17];
  write_canonical(v, buf);
  return a.new_atom({buf, canonical_size(v)});
}

// v as a GMP integer, for handing a small accumulator over to the big path.
inline void set_mpz(mpz_ptr out, i128 v) {
  u128 m = magnitude(v);
  mpz_set_ui(out, static_cast<uint64_t>(m >> 64));
  mpz_mul_2exp(out, out, 64);
  mpz_add_ui(out, out, static_cast<uint64_t>(m));
  if (v < 0) mpz_neg(out, out);
}

// out += sign * x for a small x.
inline void add_i64(mpz_ptr out, int64_t x, bool subtract) {
  bool neg = (x < 0) != subtract;
  uint64_t mag = x < 0 ? ~static_cast<uint64_t>(x) + 1 : static_cast<uint64_t>(x);
  if (neg) {
    mpz_sub_ui(out, out, mag);
  } else {
    mpz_add_ui(out, out, mag);
  }
}

// Bytes of |v| for a GMP integer, 0 for zero.
inline uint64_t magnitude_len(mpz_srcptr v) noexcept {
  return mpz_sgn(v) == 0 ? 0 : (mpz_sizeinbase(v, 2) + 7) / 8;
}

// Sets out to the big-endian bytes, read as two's complement when is_signed (empty is 0). Builds
// the limbs directly: byte-wise mpz_import is several times slower for atom-sized values.
inline void set_from_atom(mpz_ptr out, std::span<const uint8_t> b, bool is_signed) {
  size_t n = b.size();
  if (n == 0) {
    mpz_set_ui(out, 0);
    return;
  }
  bool negative = is_signed && (b[0] & 0x80);
  size_t limbs = (n + 7) / 8;
  mp_limb_t* p = mpz_limbs_write(out, static_cast<mp_size_t>(limbs));
  const uint8_t* end = b.data() + n;
  for (size_t i = 0; i < limbs; ++i) {
    size_t take = i + 1 < limbs ? 8 : n - 8 * i;
    const uint8_t* src = end - 8 * i - take;
    uint64_t v;
    if (take == 8) {
      std::memcpy(&v, src, 8);
      v = __builtin_bswap64(v);
    } else {
      v = negative ? ~uint64_t{0} : 0;  // sign-extend the top limb
      for (size_t k = 0; k < take; ++k) v = v << 8 | src[k];
    }
    p[i] = static_cast<mp_limb_t>(v);
  }
  if (negative) {
    mpn_neg(p, p, static_cast<mp_size_t>(limbs));  // the magnitude of a two's-complement pattern
    mpz_limbs_finish(out, -static_cast<mp_size_t>(limbs));
  } else {
    mpz_limbs_finish(out, static_cast<mp_size_t>(limbs));
  }
}

// A new atom holding v's canonical form, written from its limbs.
inline NodeResult new_big_number(Allocator& a, mpz_srcptr v) {
  int sgn = mpz_sgn(v);
  if (sgn == 0) return a.new_atom({});
  size_t bits = mpz_sizeinbase(v, 2);
  // For v < 0 the form is the complement of |v| - 1, whose bit length is one less exactly when
  // |v| is a power of two.
  size_t content_bits = sgn < 0 && mpz_scan1(v, 0) == bits - 1 ? bits - 1 : bits;
  size_t len = content_bits / 8 + 1;
  ZARN_TRY(slot, a.new_atom_uninit(len));
  uint8_t* out = slot.second;
  const mp_limb_t* p = mpz_limbs_read(v);
  size_t limbs = mpz_size(v);
  uint64_t carry = 1;  // two's-complement negation, from the least significant limb up
  for (size_t i = 0; 8 * i < len; ++i) {
    uint64_t w = i < limbs ? static_cast<uint64_t>(p[i]) : 0;
    if (sgn < 0) {
      w = ~w + carry;
      carry = carry != 0 && w == 0 ? 1 : 0;
    }
    size_t hi = len - 8 * i;  // the limb's bytes end here (exclusive), least significant last
    if (hi >= 8) {
      uint64_t be = __builtin_bswap64(w);
      std::memcpy(out + hi - 8, &be, 8);
    } else {
      for (size_t k = 0; k < hi; ++k) out[hi - 1 - k] = static_cast<uint8_t>(w >> (8 * k));
    }
  }
  return slot.first;
}

}  // namespace veriz::small_int
