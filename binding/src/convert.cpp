/*
 * Converts between Python objects and C++ integers, text and byte arrays. Integers go through the
 * index protocol, so objects with `__index__` are accepted and floats are not. Failures leave a
 * Python error pending and come back as a failed PyResult, or as null from the functions that
 * return a PyObject*. Those functions hand the caller a new reference.
 */
#include "zarn/binding/convert.h"

#include <array>
#include <cstring>
#include <span>
#include <string>

#include "zarn/platform/hex.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zarn::py {

namespace {

// The index protocol, for objects that are not exact ints (the fast paths below skip it).
PyResult<Ref> as_index(PyObject* o) {
  if (PyLong_CheckExact(o)) return Ref::borrow(o);
  return checked(PyNumber_Index(o));
}

}  // namespace

PyResult<int> index_to_int_slow(PyObject* o) {
  Ref i = Ref::steal(PyNumber_Index(o));
  if (!i) return failed();
  const int v = long_as_c_int(i.get());
  // -1 is both a legal value and the error mark, so the pending error decides which it is. The
  // unsigned version below does the same with its all-ones value.
  if (v == -1 && PyErr_Occurred()) return failed();
  return v;
}

PyResult<uint64_t> index_to_u64_slow(PyObject* o) {
  Ref i = Ref::steal(PyNumber_Index(o));
  if (!i) return failed();
  const unsigned long long v = PyLong_AsUnsignedLongLong(i.get());
  if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return failed();
  return uint64_t(v);
}

PyResult<u128> index_to_u128(PyObject* o) {
  ZARN_TRY(i, as_index(o));
  // Room for 128 bits exactly: a negative or larger integer makes the call fail with
  // OverflowError.
  unsigned char le[16];
  if (_PyLong_AsByteArray(reinterpret_cast<PyLongObject*>(i.get()), le, sizeof le, /*little_endian=*/1,
                          /*is_signed=*/0) != 0)
    return failed();
  u128 v = 0;
  // Goes from the most significant byte down. With le[0] = 0x34, le[1] = 0x12 and the rest zero,
  // the result is 0x1234.
  for (int b = 15; b >= 0; --b) v = v << 8 | le[b];
  return v;
}

// Values that fit in 64 bits take the public API; larger ones are laid out as 16 little-endian
// bytes, the reverse of index_to_u128.
PyObject* u128_to_python(u128 v) noexcept {
  if (v <= 0xFFFFFFFFFFFFFFFFu) return PyLong_FromUnsignedLongLong(uint64_t(v));
  unsigned char le[16];
  for (int b = 0; b < 16; ++b) le[b] = static_cast<unsigned char>(v >> (8 * b));
  return _PyLong_FromByteArray(le, sizeof le, /*little_endian=*/1, /*is_signed=*/0);
}

// The view points into the UTF-8 text cached by the str object, so it is valid only while `o` is
// alive.
PyResult<std::string_view> str_utf8(PyObject* o) {
  if (!PyUnicode_Check(o)) return raise_type_mismatch(o, "PyString");
  Py_ssize_t n = 0;
  const char* s = PyUnicode_AsUTF8AndSize(o, &n);
  if (!s) return failed();
  return std::string_view(s, size_t(n));
}

// The bytes 01 ab ff become "0x01abff", and an empty span gives "0x". The maximum character 127
// selects the one-byte ASCII layout that the direct writes rely on.
PyObject* hex_json_text(std::span<const uint8_t> bytes) noexcept {
  // One allocation: the ASCII str is written in place.
  PyObject* s = PyUnicode_New(Py_ssize_t(2 + 2 * bytes.size()), 127);
  if (!s) return nullptr;
  auto* out = static_cast<char*>(PyUnicode_DATA(s));
  // Both digits of a byte at once: half the loads and stores of a digit-by-digit loop.
  static constexpr auto kPairs = [] {
    std::array<std::array<char, 2>, 256> t{};
    constexpr char kDigits[] = "0123456789abcdef";
    for (size_t b = 0; b < 256; ++b) t[b] = {kDigits[b >> 4], kDigits[b & 15]};
    return t;
  }();
  *out++ = '0';
  *out++ = 'x';
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: split into nibbles, interleave high before low, add '0' or 'a' - 10.
  const __m128i low_mask = _mm_set1_epi8(0x0F), nine = _mm_set1_epi8(9);
  const __m128i zero_char = _mm_set1_epi8('0'), letter_gap = _mm_set1_epi8('a' - '0' - 10);
  const auto to_ascii = [&](__m128i n) {
    // A nibble above 9 gets an extra 39 to jump from the digits to the letters: 7 becomes 55, '7',
    // and 10 becomes 10 + 48 + 39 = 97, 'a'.
    return _mm_add_epi8(_mm_add_epi8(n, zero_char), _mm_and_si128(_mm_cmpgt_epi8(n, nine), letter_gap));
  };
  for (; i + 16 <= bytes.size(); i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
    // SSE2 has no shift for single bytes. The 16-bit shift lets bits of the neighbouring byte
    // slide in, and the mask removes them.
    const __m128i hi = _mm_and_si128(_mm_srli_epi16(x, 4), low_mask), lo = _mm_and_si128(x, low_mask);
    // The low half of the input yields the first 16 characters and the high half the next 16,
    // which keeps the byte order.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), to_ascii(_mm_unpacklo_epi8(hi, lo)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), to_ascii(_mm_unpackhi_epi8(hi, lo)));
    out += 32;
  }
#endif
  // Handles the up to 15 bytes left over, or the whole input when SSE2 is not available.
  for (; i < bytes.size(); ++i) {
    std::memcpy(out, kPairs[bytes[i]].data(), 2);
    out += 2;
  }
  return s;
}

PyResult<std::vector<uint8_t>> json_hex_bytes(PyObject* o, std::optional<size_t> expected) {
  ZARN_TRY(text, str_utf8(o));
  auto r = decode_json_hex(text, expected);
  if (!r.ok()) return raise_value_error(r.error());
  return std::move(r).value();
}

}  // namespace zarn::py

namespace zarn::py {

// The length must equal out.size() exactly. If an item fails to convert, the elements before it
// have already been written, so `out` must not be used after a failure.
PyResult<void> byte_array_from_sequence(PyObject* o, std::span<uint8_t> out) {
  if (!PySequence_Check(o)) return raise_type_mismatch(o, "Sequence");
  const Py_ssize_t n = PySequence_Size(o);
  if (n < 0) return failed();
  if (size_t(n) != out.size()) {
    return raise_value_error("expected a sequence of length " + std::to_string(out.size()) + " (got " +
                             std::to_string(n) + ")");
  }
  // Exact bytes objects are copied in one go. A subclass may override item access, so it takes the
  // loop.
  if (PyBytes_CheckExact(o)) {
    std::memcpy(out.data(), PyBytes_AS_STRING(o), out.size());
    return Ok{};
  }
  for (size_t i = 0; i < out.size(); ++i) {
    Ref item = Ref::steal(PySequence_GetItem(o, Py_ssize_t(i)));
    if (!item) return failed();
    ZARN_TRY(b, PyField<uint8_t>::from_python(item.get()));
    out[i] = b;
  }
  return Ok{};
}

}  // namespace zarn::py
