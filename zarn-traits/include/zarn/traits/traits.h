// The per-type traits template behind every generated operation.
//
// Contract: a type T is a field type when Streamable<T> is specialized with these static members
// (all of them; the concept FieldType checks the set):
//
//   static StreamResult stream(const T& v, Buffer& out);   // append the wire form
//   static ParseResult<T> parse(ParseCursor& c);           // read one value at the cursor
//   static void update_digest(const T& v, Sha256& d);      // feed exactly the bytes stream appends
//   static bool eq(const T& a, const T& b);                // field equality
//   static void hash(const T& v, SipHasher13& h);          // append the Python-hash feed
//   static void debug_fmt(const T& v, Out& out);           // append the text form (str of a record)
//
// debug_fmt takes each of the three text sinks of text.h as Out, and appends the same text to each:
// a std::string, a TextCount (which counts the text and notes whether it is all ASCII) and a
// TextSpan (which writes it into memory that count sized). str() counts, then writes.
//
// stream fails only for lengths that do not fit a 32-bit prefix; after a failure the buffer may
// hold part of the value and every caller discards it. parse stops at its first error; the
// cursor's position is then meaningless. update_digest, eq, hash and debug_fmt never fail.
//
// The primitives (primitives.h), Option/list/tuple (containers.h) and records (record.h) are
// specialized here; zarn-protocol adds Bytes and FixedBytes<N>; later packages add their own leaf
// types (G1Element, Program, the one-byte enums) the same way. The Python binding keeps its
// JSON and Python conversions in its own traits template, keyed by the same types, so this
// package never depends on Python.
#pragma once

#include <atomic>
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zarn/platform/sha256.h"
#include "zarn/platform/siphash.h"
#include "zarn/traits/cursor.h"
#include "zarn/traits/error.h"
#include "zarn/traits/text.h"

namespace zarn {

// The output buffer that stream appends to.
using Buffer = std::vector<uint8_t>;

// Primary template: deliberately undefined, so a type without a specialization is not a field type.
template <typename T>
struct Streamable;

template <typename T>
concept FieldType = requires(const T& v, T& mv, Buffer& out, ParseCursor& c, Sha256& d, SipHasher13& h,
                             std::string& s, TextCount& count, TextSpan& span) {
  { Streamable<T>::stream(v, out) } -> std::same_as<StreamResult>;
  { Streamable<T>::parse(c) } -> std::same_as<ParseResult<T>>;
  Streamable<T>::update_digest(v, d);
  { Streamable<T>::eq(v, v) } -> std::convertible_to<bool>;
  Streamable<T>::hash(v, h);
  Streamable<T>::debug_fmt(v, s);
  Streamable<T>::debug_fmt(v, count);
  Streamable<T>::debug_fmt(v, span);
};

// Exact-size writing, the fast path of to_bytes: Streamable<T>::wire_size(v, n) adds the length of
// v's wire form to n, or returns false where stream would fail (a length beyond 32 bits), and
// Streamable<T>::write(v, p) writes exactly those bytes at p and returns their end. One pass sizes
// the output, the second writes it with plain stores, instead of a bounds-checked append per
// field. The leaves, containers and records define both where their parts do; stream stays the
// reference (and the path of errors).
template <typename T>
concept SizedWritable = requires(const T& v, uint64_t& n, uint8_t* p) {
  { Streamable<T>::wire_size(v, n) } -> std::same_as<bool>;
  { Streamable<T>::write(v, p) } -> std::same_as<uint8_t*>;
};

// Generic entry points: `name<T>` is the operation of one field type (Conventions).
template <typename T>
StreamResult stream(const T& v, Buffer& out) {
  return Streamable<T>::stream(v, out);
}
template <typename T>
ParseResult<T> parse(ParseCursor& c) {
  return Streamable<T>::parse(c);
}
// In-place reading: parses one value into `out`, an existing value of T, and returns true; on
// failure returns false with the error in c.failure (`out` then holds part of a value). Containers
// and records read their elements and fields this way, straight into place, so no element is built
// in a temporary and moved into its container. A field type opts in by defining
// Streamable<T>::read_into(ParseCursor&, T&); the others are read through parse.
template <typename T>
bool read_through_parse(ParseCursor& c, T& out) {
  auto r = Streamable<T>::parse(c);
  if (!r.ok()) return c.fail(std::move(r).error());
  out = std::move(r).value();
  return true;
}
template <typename T>
[[gnu::always_inline]] inline bool read_into(ParseCursor& c, T& out) {
  if constexpr (requires { Streamable<T>::read_into(c, out); }) {
    return Streamable<T>::read_into(c, out);
  } else {
    return read_through_parse(c, out);
  }
}
// parse in terms of an in-place reader `read(c, value)`: the value is read into the returned
// result, which is never moved, and the reader's error is moved into it.
template <typename T, typename Read>
ParseResult<T> parse_in_place(ParseCursor& c, Read read) {
  ParseResult<T> out(std::in_place);
  if (!read(c, out.value())) out.set_error(c.take_failure());
  return out;
}
template <typename T>
void update_digest(const T& v, Sha256& d) {
  Streamable<T>::update_digest(v, d);
}
template <typename T>
bool field_eq(const T& a, const T& b) {
  return Streamable<T>::eq(a, b);
}
template <typename T>
void hash_feed(const T& v, SipHasher13& h) {
  Streamable<T>::hash(v, h);
}
template <typename T>
void debug_fmt(const T& v, std::string& out) {
  Streamable<T>::debug_fmt(v, out);
}

// Helpers for implementers of leaf types.
namespace wire {

// One load or store and a byte swap (gcc does not always fuse a byte-wise loop into one).
template <std::unsigned_integral U>
[[gnu::always_inline]] inline U to_from_be(U v) noexcept {
  if constexpr (std::endian::native == std::endian::big || sizeof(U) == 1) return v;
  else if constexpr (sizeof(U) == 2) return __builtin_bswap16(v);
  else if constexpr (sizeof(U) == 4) return __builtin_bswap32(v);
  else return __builtin_bswap64(v);
}
template <std::unsigned_integral U>
[[gnu::always_inline]] inline void put_be(uint8_t* p, U v) noexcept {
  v = to_from_be(v);
  std::memcpy(p, &v, sizeof(U));
}
template <std::unsigned_integral U>
[[gnu::always_inline]] inline U get_be(const uint8_t* p) noexcept {
  U v;
  std::memcpy(&v, p, sizeof(U));
  return to_from_be(v);
}
template <std::unsigned_integral U>
inline void append_be(Buffer& out, U v) {
  uint8_t b[sizeof(U)];
  put_be(b, v);
  out.insert(out.end(), b, b + sizeof(U));
}
template <std::unsigned_integral U>
inline void digest_be(Sha256& d, U v) noexcept {
  uint8_t b[sizeof(U)];
  put_be(b, v);
  d.update(b, sizeof(U));
}
// A 32-bit length prefix: the low 32 bits, as update_digest feeds it (no size check).
inline void append_len32(Buffer& out, size_t n) { append_be(out, uint32_t(n)); }
inline void digest_len32(Sha256& d, size_t n) noexcept { digest_be(d, uint32_t(n)); }
inline bool fits_len32(size_t n) noexcept { return uint64_t(n) <= 0xFFFFFFFFu; }
// An exact-size write that took more room than it was given has written out of bounds, so the
// process stops there.
[[noreturn]] inline void written_size_mismatch() noexcept {
  std::fputs("fatal: a record's exact-size write does not match its size\n", stderr);
  std::abort();
}
// The bytes a write into room for at most n took (n from wire_size_bound); more is the same fatal
// error.
inline uint64_t check_written_within(const uint8_t* end, const uint8_t* begin, uint64_t n) noexcept {
  if (uint64_t(end - begin) > n) written_size_mismatch();
  return uint64_t(end - begin);
}
// The raw-pointer forms of the appends, for Streamable<T>::write.
template <std::unsigned_integral U>
[[gnu::always_inline]] inline uint8_t* write_be(uint8_t* p, U v) noexcept {
  put_be(p, v);
  return p + sizeof(U);
}

// Wide copies. Where the processor has AVX-512 (BW and VL) and BMI2, byte strings are copied in
// 32-byte moves, and those up to 64 bytes in two byte-masked moves with no branch on the length:
// a record is written from many short strings of varying lengths (a spend's programs), and the
// 16-byte moves below take twice the stores. write_wide (streamable.h) is a build of a whole write
// made for these instructions, so they are inlined into it; called from anywhere else,
// write_bytes reaches them through one call. Other processors keep the baseline copies.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZARN_WIRE_WIDE_COPIES 1
#define ZARN_WIDE_TARGET "avx512bw,avx512vl,bmi2"
namespace detail {
// Set at load time where the processor has the instructions; false before and elsewhere, which
// only means the baseline copies. Tests turn it off to run the baseline path.
extern std::atomic<bool> g_wide_copies;
bool wide_copies_supported() noexcept;
// Turns the wide copies on (where supported) or off, and returns whether they were on: a hook for
// tests and fuzzers, which compare the two paths.
inline bool set_wide_copies(bool on) noexcept { return g_wide_copies.exchange(on && wide_copies_supported()); }

using Byte32 = char __attribute__((vector_size(32)));
[[gnu::target(ZARN_WIDE_TARGET)]] inline void masked_copy32(uint8_t* p, const uint8_t* data, unsigned mask) noexcept {
#if defined(__clang__)
  const Byte32 v = __builtin_ia32_loaddquqi256_mask(reinterpret_cast<const Byte32*>(data), Byte32{}, mask);
  __builtin_ia32_storedquqi256_mask(reinterpret_cast<Byte32*>(p), v, mask);
#else
  const Byte32 v = __builtin_ia32_loaddquqi256_mask(reinterpret_cast<const char*>(data), Byte32{}, mask);
  __builtin_ia32_storedquqi256_mask(reinterpret_cast<char*>(p), v, mask);
#endif
}
// The n bytes at data to p. A masked move reads and writes only the bytes of its mask (the others
// cannot fault), so nothing past either end is touched; data may be null when n is 0.
[[gnu::target(ZARN_WIDE_TARGET)]] inline uint8_t* write_bytes_wide(uint8_t* p, const uint8_t* data, size_t n) noexcept {
  if (n <= 64) {
    const size_t hi = n > 32 ? 32 : 0;  // offset of the second half (none: an empty mask at 0)
    masked_copy32(p, data, __builtin_ia32_bzhi_si(~0u, unsigned(n)));
    masked_copy32(p + hi, data + hi, hi ? __builtin_ia32_bzhi_si(~0u, unsigned(n - 32)) : 0u);
    return p + n;
  }
  for (size_t i = 0; i + 32 < n; i += 32) std::memcpy(p + i, data + i, 32);
  std::memcpy(p + n - 32, data + n - 32, 32);
  return p + n;
}
}  // namespace detail
#else
namespace detail {
inline bool wide_copies_supported() noexcept { return false; }
inline bool set_wide_copies(bool) noexcept { return false; }
}  // namespace detail
#endif

// Up to kInlineCopyMax bytes are copied inline in 16-byte moves, the last one overlapping: a
// record is written from many short byte strings (a spend's programs), and a call to memcpy with
// its size dispatch costs as much as the copy.
inline constexpr size_t kInlineCopyMax = 128;
[[gnu::always_inline]] inline uint8_t* write_bytes(uint8_t* p, const uint8_t* data, size_t n) noexcept {
#if defined(ZARN_WIRE_WIDE_COPIES)
  if (detail::g_wide_copies.load(std::memory_order_relaxed)) return detail::write_bytes_wide(p, data, n);
#endif
  if (n >= 16 && n <= kInlineCopyMax) {
    for (size_t i = 0; i + 16 < n; i += 16) std::memcpy(p + i, data + i, 16);
    std::memcpy(p + n - 16, data + n - 16, 16);
  } else if (n) {
    std::memcpy(p, data, n);
  }
  return p + n;
}

}  // namespace wire
}  // namespace zarn
