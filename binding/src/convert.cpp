#include "zarn/binding/convert.h"

#include <cstring>
#include <span>
#include <string>

#include "zarn/platform/hex.h"

namespace zarn::py {

namespace {

// The index protocol, for objects that are not exact ints (the fast paths below skip it).
PyResult<Ref> as_index(PyObject* o) {
  if (PyLong_CheckExact(o)) return Ref::borrow(o);
  return checked(PyNumber_Index(o));
}

}  // namespace

PyResult<long> index_to_long_slow(PyObject* o) {
  Ref i = Ref::steal(PyNumber_Index(o));
  if (!i) return failed();
  const long v = PyLong_AsLong(i.get());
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
  unsigned char le[16];
  if (_PyLong_AsByteArray(reinterpret_cast<PyLongObject*>(i.get()), le, sizeof le, /*little_endian=*/1,
                          /*is_signed=*/0) != 0)
    return failed();
  u128 v = 0;
  for (int b = 15; b >= 0; --b) v = v << 8 | le[b];
  return v;
}

PyObject* u128_to_python(u128 v) noexcept {
  if (v <= 0xFFFFFFFFFFFFFFFFu) return PyLong_FromUnsignedLongLong(uint64_t(v));
  unsigned char le[16];
  for (int b = 0; b < 16; ++b) le[b] = static_cast<unsigned char>(v >> (8 * b));
  return _PyLong_FromByteArray(le, sizeof le, /*little_endian=*/1, /*is_signed=*/0);
}

PyResult<std::string_view> str_utf8(PyObject* o) {
  if (!PyUnicode_Check(o)) return raise_type_mismatch(o, "PyString");
  Py_ssize_t n = 0;
  const char* s = PyUnicode_AsUTF8AndSize(o, &n);
  if (!s) return failed();
  return std::string_view(s, size_t(n));
}

PyObject* hex_json_text(std::span<const uint8_t> bytes) noexcept {
  // One allocation: the ASCII str is written in place.
  PyObject* s = PyUnicode_New(Py_ssize_t(2 + 2 * bytes.size()), 127);
  if (!s) return nullptr;
  auto* out = static_cast<char*>(PyUnicode_DATA(s));
  static constexpr char kDigits[] = "0123456789abcdef";
  *out++ = '0';
  *out++ = 'x';
  for (uint8_t b : bytes) {
    *out++ = kDigits[b >> 4];
    *out++ = kDigits[b & 15];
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

PyResult<void> byte_array_from_sequence(PyObject* o, std::span<uint8_t> out) {
  if (!PySequence_Check(o)) return raise_type_mismatch(o, "Sequence");
  const Py_ssize_t n = PySequence_Size(o);
  if (n < 0) return failed();
  if (size_t(n) != out.size()) {
    return raise_value_error("expected a sequence of length " + std::to_string(out.size()) + " (got " +
                             std::to_string(n) + ")");
  }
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
