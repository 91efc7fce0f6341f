// The streamable wire-form core: the field traits, records and their class-level operations
// (wire form, digest, Python hash, text). Include this one header.
//
//   error.h       StreamableError, its nine kinds and their exact texts
//   cursor.h      ParseCursor, read_bytes
//   traits.h      Streamable<T>: the per-type traits template, one specialization per field type
//   primitives.h  bool, u8, u16, u32, u64, u128, String
//   containers.h  std::optional (Option), std::vector (list), std::tuple
//   enums.h       EnumStreamable: the one-byte enums
//   record.h      ZARN_RECORD: a record class declared once, every operation generated
//   (zarn-protocol's bytes.h adds Bytes and FixedBytes<N>.)
//
// Example (see record.h for the options):
//
//   struct Coin {
//     Bytes32 parent_coin_info;
//     Bytes32 puzzle_hash;
//     uint64_t amount;
//     ZARN_RECORD(Coin, parent_coin_info, puzzle_hash, amount)
//   };
//
//   Coin c{p, q, 1000};
//   Result<Buffer, StreamableError> bytes = zarn::to_bytes(c);          // 72 bytes
//   Result<Coin, StreamableError> back = zarn::from_bytes<Coin>(*bytes);
//   Digest32 id = zarn::get_hash(c);                                    // sha256(to_bytes(c))
//   int64_t h = zarn::python_hash(c);                                   // __hash__
//   std::string s = zarn::to_text(c);                                   // "Coin { ... }"
//
// The class-level operations below are the native rules behind the Python members to_bytes,
// from_bytes, parse_prefix, get_hash, __hash__ and __str__; the binding adds the buffer handling
// (contiguity panics, releasing views) and the conversion of errors to ValueError.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zarn/traits/containers.h"
#include "zarn/traits/cursor.h"
#include "zarn/traits/enums.h"
#include "zarn/traits/error.h"
#include "zarn/traits/primitives.h"
#include "zarn/traits/record.h"
#include "zarn/traits/traits.h"

namespace zarn {

namespace detail {
// Whether T is a record sized and written field by field (its Streamable overrides none of
// stream, wire_size and write).
template <typename T>
constexpr bool writes_by_fields() {
  if constexpr (Record<T>) {
    return &Streamable<T>::stream == &RecordStreamable<T>::stream &&
           &Streamable<T>::wire_size == &RecordStreamable<T>::wire_size &&
           &Streamable<T>::write == &RecordStreamable<T>::write;
  } else {
    return false;
  }
}
// Whether the write of T takes at most bounded_wire_size<T>() bytes: what bounds the read bounds
// the write too, unless a record on the way writes itself its own way.
template <typename T>
constexpr bool write_is_bounded() {
  if constexpr (bounded_wire_size<T>() == 0) {
    return false;
  } else if constexpr (kIsInstanceOf<T, std::optional>) {
    return write_is_bounded<typename T::value_type>();
  } else if constexpr (Record<T>) {
    if constexpr (!writes_by_fields<T>()) {
      return false;
    } else {
      return every_field_type<T>([]<typename F>() { return write_is_bounded<F>(); });
    }
  } else {
    return true;  // a leaf of fixed size
  }
}
}  // namespace detail

// A size the exact-size write of v fits in (wire_size's conditions), found without reading the
// elements of a list of bounded elements of varying size: each of those counts its most (82 bytes
// for a CoinState). That holds for such a list and for one that is a field of a record written
// field by field; everything else counts its exact size. The write then says how much it took.
template <typename T>
  requires SizedWritable<T>
bool wire_size_bound(const T& v, uint64_t& n) {
  if constexpr (kIsInstanceOf<T, std::vector>) {
    if constexpr (detail::write_is_bounded<typename T::value_type>()) {
      if (!wire::fits_len32(v.size())) return false;
      n += 4 + uint64_t(v.size()) * bounded_wire_size<typename T::value_type>();
      return true;
    }
  } else if constexpr (detail::writes_by_fields<T>()) {
    return all_fields<T>([&](const auto& f) { return wire_size_bound(f.get(v), n); });
  }
  return Streamable<T>::wire_size(v, n);
}

namespace wire {
#if defined(ZARN_WIRE_WIDE_COPIES)
// Streamable<T>::write built for the wide copies (traits.h): the write and the copies of its byte
// strings are inlined into this one function.
template <typename T>
[[gnu::target(ZARN_WIDE_TARGET), gnu::flatten]] uint8_t* write_wide(const T& v, uint8_t* p) {
  return Streamable<T>::write(v, p);
}
#endif
// Streamable<T>::write, through write_wide where the processor has the wide copies and T has parts
// of varying size (a value of bounded size holds no byte string to copy).
template <typename T>
  requires SizedWritable<T>
uint8_t* write_value(const T& v, uint8_t* p) {
#if defined(ZARN_WIRE_WIDE_COPIES)
  if constexpr (bounded_wire_size<T>() == 0) {
    if (detail::g_wide_copies.load(std::memory_order_relaxed)) return write_wide(v, p);
  }
#endif
  return Streamable<T>::write(v, p);
}
}  // namespace wire

// to_bytes: the wire form in a new buffer, or stream's error (the partial buffer is dropped).
template <FieldType T>
Result<Buffer, StreamableError> to_bytes(const T& v) {
  if constexpr (SizedWritable<T>) {
    uint64_t n = 0;
    if (wire_size_bound(v, n)) {
      Buffer out(size_t(n), 0);
      if (n > 0) out.resize(size_t(wire::check_written_within(wire::write_value(v, out.data()), out.data(), n)));
      return out;
    }
  }
  Buffer out;
  ZARN_CHECK(Streamable<T>::stream(v, out));
  return out;
}

namespace detail {
// from_bytes's body, for a caller that reads a value of one fixed size inline.
template <FieldType T>
inline ParseResult<T> from_bytes_inline(std::span<const uint8_t> input) {
  ParseCursor c(input);
  ParseResult<T> r = Streamable<T>::parse(c);
  // One named result on every path, so it is built in the caller's slot and never moved.
  if (r.ok() && !c.at_end()) r.set_error(StreamableError::Kind::InputBufferTooLarge);
  return r;
}
}  // namespace detail
// from_bytes: one value from position 0 that must use the whole input, else InputBufferTooLarge.
template <FieldType T>
ParseResult<T> from_bytes(std::span<const uint8_t> input) {
  return detail::from_bytes_inline<T>(input);
}

// parse_prefix: one value from position 0 and the bytes it used; input after it is ignored. The
// count is carried as an unsigned 32-bit number (its low 32 bits).
template <FieldType T>
ParseResult<std::pair<T, uint32_t>> parse_prefix(std::span<const uint8_t> input) {
  ParseCursor c(input);
  ZARN_TRY(v, Streamable<T>::parse(c));
  return std::pair<T, uint32_t>(std::move(v), uint32_t(c.position));
}

namespace detail {
// The wire form of a value fed to a digest through one stack buffer: runs of it are written into
// the buffer with the exact-size writers and compressed when it is full, so no value of any size
// builds its wire form in memory and the digest sees large pieces (as one pass over the bytes
// would), not a field at a time.
class DigestChunks {
 public:
  static constexpr size_t kSize = 4096;

  explicit DigestChunks(Sha256& d) noexcept : d_(d) {}
  DigestChunks(const DigestChunks&) = delete;
  DigestChunks& operator=(const DigestChunks&) = delete;
  ~DigestChunks() { flush(); }

  // Room for n more bytes at the returned position (n at most kSize), made by a flush if needed.
  [[gnu::always_inline]] uint8_t* room(size_t n) noexcept {
    if (kSize - len_ < n) flush();
    return buf_ + len_;
  }
  // Commits what a write of at most n bytes at room(n) took.
  [[gnu::always_inline]] void wrote(const uint8_t* end, size_t n) noexcept {
    len_ += size_t(wire::check_written_within(end, buf_ + len_, n));
  }
  // The digest, with everything written so far fed to it.
  Sha256& digest() noexcept {
    flush();
    return d_;
  }

 private:
  void flush() noexcept {
    d_.update(buf_, len_);
    len_ = 0;
  }
  Sha256& d_;
  size_t len_ = 0;
  uint8_t buf_[kSize];
};

template <typename T>
void feed_wire(const T& v, DigestChunks& out);

// A record written field by field, one field at a time (it is larger than the buffer).
template <typename T>
void feed_fields(const T& v, DigestChunks& out) {
  for_each_field<T>([&](const auto& f) { feed_wire(f.get(v), out); });
}

// Appends v's wire form to out: whole where it fits in the buffer, else by its parts (a list's
// elements, a record's fields, an option's value); a leaf larger than the buffer, a record that
// writes itself its own way, or a value with no exact-size write goes to the digest directly.
template <typename T>
void feed_wire(const T& v, DigestChunks& out) {
  if constexpr (!SizedWritable<T>) {
    Streamable<T>::update_digest(v, out.digest());
  } else if constexpr (constexpr size_t kMax = bounded_wire_size<T>();
                       kMax > 0 && kMax <= DigestChunks::kSize && write_is_bounded<T>()) {
    out.wrote(wire::write_value(v, out.room(kMax)), kMax);
  } else if constexpr (Record<T> && !writes_by_fields<T>()) {
    Streamable<T>::update_digest(v, out.digest());  // its size would be found by writing it out
  } else if constexpr (kIsInstanceOf<T, std::vector>) {
    if (!wire::fits_len32(v.size())) return Streamable<T>::update_digest(v, out.digest());
    out.wrote(wire::write_be(out.room(4), uint32_t(v.size())), 4);
    for (const auto& x : v) feed_wire(x, out);
  } else {
    uint64_t n = 0;
    if (wire_size_bound(v, n) && n <= DigestChunks::kSize) {
      out.wrote(wire::write_value(v, out.room(size_t(n))), size_t(n));
    } else if constexpr (writes_by_fields<T>()) {
      feed_fields(v, out);
    } else if constexpr (kIsInstanceOf<T, std::optional> || kIsInstanceOf<T, OptionBox>) {
      out.wrote(wire::write_be(out.room(1), uint8_t(v ? 1 : 0)), 1);
      if (v) feed_wire(*v, out);
    } else {
      Streamable<T>::update_digest(v, out.digest());
    }
  }
}
}  // namespace detail

// get_hash: SHA-256 of the wire form. Up to the buffer's size the wire form is written out and
// hashed in one pass; larger values are fed through the buffer.
template <FieldType T>
Digest32 get_hash(const T& v) {
  Sha256 d;
  if constexpr (SizedWritable<T>) {
    uint64_t n = 0;
    if (wire_size_bound(v, n) && n <= detail::DigestChunks::kSize) {
      uint8_t local[detail::DigestChunks::kSize];
      n = wire::check_written_within(wire::write_value(v, local), local, n);
      return sha256(std::span<const uint8_t>(local, size_t(n)));
    }
    detail::DigestChunks out(d);
    if constexpr (detail::writes_by_fields<T>()) detail::feed_fields(v, out);  // sized above already
    else detail::feed_wire(v, out);
    out.digest();
  } else {
    Streamable<T>::update_digest(v, d);
  }
  return d.finalize();
}

// The Python hash: SipHash-1-3 with both keys zero over the hash feed, read as a signed 64-bit
// value, with -1 returned as -2 (-1 means "error" to CPython). The same in every process.
constexpr int64_t python_hash_value(uint64_t siphash) noexcept {
  const int64_t r = int64_t(siphash);
  return r == -1 ? -2 : r;
}
template <FieldType T>
int64_t python_hash(const T& v) {
  SipHasher13 h(0, 0);
  Streamable<T>::hash(v, h);
  return python_hash_value(h.finish());
}

// The text form (str() of a record).
template <FieldType T>
std::string to_text(const T& v) {
  std::string out;
  Streamable<T>::debug_fmt(v, out);
  return out;
}
// The text form's length, and whether it is all ASCII, without writing it.
template <FieldType T>
TextCount count_text(const T& v) {
  TextCount count;
  Streamable<T>::debug_fmt(v, count);
  return count;
}
// Writes the text form at `at`, into room that count_text sized; returns the end of what it wrote.
template <FieldType T>
char* write_text(const T& v, char* at) {
  TextSpan out{at};
  Streamable<T>::debug_fmt(v, out);
  return out.end;
}

}  // namespace zarn
