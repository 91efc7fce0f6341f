// Python and JSON-dict conversion of field values: the traits template PyField<T>, one
// specialization per field type, keyed by the same types as zarn::Streamable<T>.
//
// Contract: every specialization has
//   static PyObject* to_python(const T&);       // getter value: a new object, or nullptr (error set)
//   static PyResult<T> from_python(PyObject*);  // constructor / replace argument
//   static PyObject* to_json(const T&);         // to_json_dict value
//   static PyResult<T> from_json(PyObject*);    // from_json_dict value
// Failures raise at once with the exact exception type and text (the tables below). TypeErrors are
// left unnamed: the constructor adds "argument '<field>': " (add_argument_name), replace does not.
//
//   bool       exactly a bool, else TypeError naming 'PyBool'
//   u8, u16    __index__, then the interpreter's C int conversion (signed 32 bits; its OverflowError
//              passes), then the range: OverflowError "out of range integral type conversion
//              attempted" (so 256 and -1 give this text, 2^31 and -2^31-1 the interpreter's)
//   u32        __index__, unsigned 64-bit conversion (its OverflowError passes), then < 2^32
//   u64, u128  __index__, the interpreter's unsigned conversion only
//   String     str or a subclass (else 'PyString'), its UTF-8 (encoding errors pass)
//   Bytes      Python: bytes or a subclass (else 'PyBytes'); JSON: "0x" + hex (else 'PyString')
//   Bytes<N>   as Bytes; another length: ValueError "could not convert slice to array" (Python) or
//              "invalid length n expected N" (JSON)
//   Option<T>  None is absent; anything else goes through T (OptionBox<T> the same)
//   list<T>    Python: a str is refused, then the sequence walk ('Sequence'); JSON: any iterable
//   tuple      Python: a tuple of exactly N items ('PyTuple', "expected tuple of length N, but got
//              tuple of length M"); JSON: len() N and items 0..N-1 ("expected N elements, got M"),
//              written as a list
// Records (classes) are specialized in class.h. Integers take a fast path for exact ints.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "zarn/binding/errors.h"
#include "zarn/binding/ref.h"
#include "zarn/protocol/bytes.h"
#include "zarn/traits/streamable.h"

namespace zarn::py {

template <typename T>
struct PyField;

template <typename T>
concept PyConvertible = requires(const T& v, PyObject* o) {
  { PyField<T>::to_python(v) } -> std::same_as<PyObject*>;
  { PyField<T>::from_python(o) } -> std::same_as<PyResult<T>>;
  { PyField<T>::to_json(v) } -> std::same_as<PyObject*>;
  { PyField<T>::from_json(o) } -> std::same_as<PyResult<T>>;
};

// Integer conversions (the interpreter's index protocol first; exact ints skip it).
// The interpreter's C int conversion of an int: OverflowError "Python int too large to convert to C
// int" outside the signed 32-bit range.
inline int long_as_c_int(PyObject* o) noexcept {
#if PY_VERSION_HEX >= 0x030D0000
  return PyLong_AsInt(o);
#else
  return _PyLong_AsInt(o);
#endif
}
PyResult<int> index_to_int_slow(PyObject* o);
PyResult<uint64_t> index_to_u64_slow(PyObject* o);
inline PyResult<int> index_to_int(PyObject* o) {
  if (PyLong_CheckExact(o)) [[likely]] {
    const int v = long_as_c_int(o);
    if (v != -1 || !PyErr_Occurred()) return v;
    return failed();
  }
  return index_to_int_slow(o);
}
inline PyResult<uint64_t> index_to_u64(PyObject* o) {
  if (PyLong_CheckExact(o)) [[likely]] {
    const unsigned long long v = PyLong_AsUnsignedLongLong(o);
    if (v != static_cast<unsigned long long>(-1) || !PyErr_Occurred()) return uint64_t(v);
    return failed();
  }
  return index_to_u64_slow(o);
}
PyResult<u128> index_to_u128(PyObject* o);
PyObject* u128_to_python(u128 v) noexcept;

// UTF-8 of a str (or subclass); TypeError naming 'PyString' for anything else.
PyResult<std::string_view> str_utf8(PyObject* o);

// Largest number of elements reserved from a sequence's reported length: the length is only a
// hint, and a lying __len__ must not reserve unbounded memory.
inline constexpr size_t kMaxReserveBytes = 64 * 1024;

template <typename U>
  requires(std::same_as<U, uint8_t> || std::same_as<U, uint16_t>)
struct PyField<U> {
  static PyObject* to_python(U v) noexcept { return PyLong_FromLong(long(v)); }
  static PyResult<U> from_python(PyObject* o) {
    ZARN_TRY(v, index_to_int(o));
    if (v < 0 || unsigned(v) > unsigned(U(~U(0)))) return raise_overflow();
    return U(v);
  }
  static PyObject* to_json(U v) noexcept { return to_python(v); }
  static PyResult<U> from_json(PyObject* o) { return from_python(o); }
};

template <typename U>
  requires(std::same_as<U, uint32_t> || std::same_as<U, uint64_t>)
struct PyField<U> {
  static PyObject* to_python(U v) noexcept { return PyLong_FromUnsignedLongLong(v); }
  static PyResult<U> from_python(PyObject* o) {
    ZARN_TRY(v, index_to_u64(o));
    if constexpr (sizeof(U) == 4)
      if (v > 0xFFFFFFFFu) return raise_overflow();
    return U(v);
  }
  static PyObject* to_json(U v) noexcept { return to_python(v); }
  static PyResult<U> from_json(PyObject* o) { return from_python(o); }
};

// The one-byte enumerations: a plain int on every path. In: the u8 rule, then the enum's membership
// test (ValueError "invalid enum value", the wire reader's text, for a byte outside the set).
template <typename E>
  requires std::is_enum_v<E> && requires(E e, uint8_t c) {
    { zarn_enum_valid(e, c) } -> std::same_as<bool>;
  }
struct PyField<E> {
  static PyObject* to_python(E v) noexcept { return PyLong_FromLong(long(uint8_t(v))); }
  static PyResult<E> from_python(PyObject* o) {
    ZARN_TRY(code, PyField<uint8_t>::from_python(o));
    if (!zarn_enum_valid(E{}, code)) return raise_value_error(streamable_error_text(StreamableErrorKind::InvalidEnumValue));
    return E(code);
  }
  static PyObject* to_json(E v) noexcept { return to_python(v); }
  static PyResult<E> from_json(PyObject* o) { return from_python(o); }
};

template <>
struct PyField<u128> {
  static PyObject* to_python(u128 v) noexcept { return u128_to_python(v); }
  static PyResult<u128> from_python(PyObject* o) { return index_to_u128(o); }
  static PyObject* to_json(u128 v) noexcept { return to_python(v); }
  static PyResult<u128> from_json(PyObject* o) { return from_python(o); }
};

template <>
struct PyField<bool> {
  static PyObject* to_python(bool v) noexcept { return Py_NewRef(v ? Py_True : Py_False); }
  static PyResult<bool> from_python(PyObject* o) {
    if (!PyBool_Check(o)) return raise_type_mismatch(o, "PyBool");
    return o == Py_True;
  }
  static PyObject* to_json(bool v) noexcept { return to_python(v); }
  static PyResult<bool> from_json(PyObject* o) { return from_python(o); }
};

template <>
struct PyField<std::string> {
  static PyObject* to_python(const std::string& v) noexcept {
    return PyUnicode_FromStringAndSize(v.data(), Py_ssize_t(v.size()));
  }
  static PyResult<std::string> from_python(PyObject* o) {
    ZARN_TRY(s, str_utf8(o));
    return std::string(s);
  }
  static PyObject* to_json(const std::string& v) noexcept { return to_python(v); }
  static PyResult<std::string> from_json(PyObject* o) { return from_python(o); }
};

// "0x" + hex as a new str.
PyObject* hex_json_text(std::span<const uint8_t> bytes) noexcept;
// Raises the JSON reader's ValueError text.
PyResult<std::vector<uint8_t>> json_hex_bytes(PyObject* o, std::optional<size_t> expected);

template <>
struct PyField<Bytes> {
  static PyObject* to_python(const Bytes& v) noexcept {
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(v.data()), Py_ssize_t(v.size()));
  }
  static PyResult<Bytes> from_python(PyObject* o) {
    if (!PyBytes_Check(o)) return raise_type_mismatch(o, "PyBytes");
    const auto* p = reinterpret_cast<const uint8_t*>(PyBytes_AS_STRING(o));
    return Bytes(std::span<const uint8_t>(p, size_t(PyBytes_GET_SIZE(o))));
  }
  static PyObject* to_json(const Bytes& v) noexcept { return hex_json_text(v.span()); }
  static PyResult<Bytes> from_json(PyObject* o) {
    ZARN_TRY(bytes, json_hex_bytes(o, std::nullopt));
    return Bytes(std::move(bytes));
  }
};

template <size_t N>
struct PyField<FixedBytes<N>> {
  static PyObject* to_python(const FixedBytes<N>& v) noexcept {
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(v.data()), Py_ssize_t(N));
  }
  static PyResult<FixedBytes<N>> from_python(PyObject* o) {
    if (!PyBytes_Check(o)) return raise_type_mismatch(o, "PyBytes");
    if (PyBytes_GET_SIZE(o) != Py_ssize_t(N)) return raise_value_error(kSliceToArray);
    FixedBytes<N> v;
    std::memcpy(v.data(), PyBytes_AS_STRING(o), N);
    return v;
  }
  static PyObject* to_json(const FixedBytes<N>& v) noexcept { return hex_json_text(v); }
  static PyResult<FixedBytes<N>> from_json(PyObject* o) {
    ZARN_TRY(bytes, json_hex_bytes(o, N));
    return *FixedBytes<N>::from_slice(bytes);
  }
};

// An optional value of T (O is std::optional<T> or the heap-held OptionBox<T>): None, or T's form.
template <typename O, typename T>
struct PyOptionalField {
  static PyObject* to_python(const O& v) { return v ? PyField<T>::to_python(*v) : Py_NewRef(Py_None); }
  static PyResult<O> from_python(PyObject* o) {
    if (o == Py_None) return O();
    ZARN_TRY(v, PyField<T>::from_python(o));
    return O(std::move(v));
  }
  static PyObject* to_json(const O& v) { return v ? PyField<T>::to_json(*v) : Py_NewRef(Py_None); }
  static PyResult<O> from_json(PyObject* o) {
    if (o == Py_None) return O();
    ZARN_TRY(v, PyField<T>::from_json(o));
    return O(std::move(v));
  }
};
template <typename T>
struct PyField<std::optional<T>> : PyOptionalField<std::optional<T>, T> {};
template <typename T>
struct PyField<OptionBox<T>> : PyOptionalField<OptionBox<T>, T> {};

// The sequence walk: the interpreter's sequence test ('Sequence'), the length as a capped capacity
// hint (a failing length is ignored), then iteration, each item through `convert`.
template <typename T, typename Convert>
PyResult<std::vector<T>> sequence_walk(PyObject* o, Convert&& convert) {
  if (!PySequence_Check(o)) return raise_type_mismatch(o, "Sequence");
  std::vector<T> out;
  const Py_ssize_t hint = PySequence_Size(o);
  if (hint < 0) PyErr_Clear();
  else out.reserve(std::min(size_t(hint), std::max<size_t>(1, kMaxReserveBytes / sizeof(T))));
  Ref it = Ref::steal(PyObject_GetIter(o));
  if (!it) return failed();
  while (PyObject* raw = PyIter_Next(it.get())) {
    Ref item = Ref::steal(raw);
    ZARN_TRY(v, convert(item.get()));
    out.push_back(std::move(v));
  }
  if (PyErr_Occurred()) return failed();
  return out;
}

// A byte array of fixed length from a sequence (the `bytes` of from_bytes_unchecked): the
// interpreter's sequence test (a str passes it; otherwise TypeError naming 'Sequence'), the length
// (a failing length is its own error), exactly out.size() items (ValueError "expected a sequence
// of length N (got M)"), then items 0..N-1 by index, each through the u8 rule. Errors are unnamed;
// `out` may be partly written after a failure.
PyResult<void> byte_array_from_sequence(PyObject* o, std::span<uint8_t> out);

template <typename T>
struct PyField<std::vector<T>> {
  using V = std::vector<T>;
  static PyObject* to_python(const V& v) { return build(v, [](const T& x) { return PyField<T>::to_python(x); }); }
  static PyResult<V> from_python(PyObject* o) {
    if (PyUnicode_Check(o)) return raise(PyExc_TypeError, kStrToList);
    return sequence_walk<T>(o, [](PyObject* item) { return PyField<T>::from_python(item); });
  }
  static PyObject* to_json(const V& v) { return build(v, [](const T& x) { return PyField<T>::to_json(x); }); }
  static PyResult<V> from_json(PyObject* o) {
    Ref it = Ref::steal(PyObject_GetIter(o));
    if (!it) return failed();
    V out;
    while (PyObject* raw = PyIter_Next(it.get())) {
      Ref item = Ref::steal(raw);
      ZARN_TRY(x, PyField<T>::from_json(item.get()));
      out.push_back(std::move(x));
    }
    if (PyErr_Occurred()) return failed();
    return out;
  }

 private:
  template <typename F>
  static PyObject* build(const V& v, F&& item) {
    Ref list = Ref::steal(PyList_New(Py_ssize_t(v.size())));
    if (!list) return nullptr;
    for (size_t i = 0; i < v.size(); ++i) {
      PyObject* x = item(v[i]);
      if (!x) return nullptr;
      PyList_SET_ITEM(list.get(), Py_ssize_t(i), x);
    }
    return list.release();
  }
};

template <typename... Ts>
struct PyField<std::tuple<Ts...>> {
  using Tuple = std::tuple<Ts...>;
  static constexpr size_t N = sizeof...(Ts);

  static PyObject* to_python(const Tuple& v) {
    Ref t = Ref::steal(PyTuple_New(Py_ssize_t(N)));
    if (!t || !fill<false>(t.get(), v, std::index_sequence_for<Ts...>{})) return nullptr;
    return t.release();
  }
  static PyObject* to_json(const Tuple& v) {
    Ref l = Ref::steal(PyList_New(Py_ssize_t(N)));
    if (!l || !fill<true>(l.get(), v, std::index_sequence_for<Ts...>{})) return nullptr;
    return l.release();
  }
  static PyResult<Tuple> from_python(PyObject* o) {
    if (!PyTuple_Check(o)) return raise_type_mismatch(o, "PyTuple");
    const Py_ssize_t n = PyTuple_GET_SIZE(o);
    if (n != Py_ssize_t(N)) {
      return raise_value_error("expected tuple of length " + std::to_string(N) + ", but got tuple of length " +
                               std::to_string(n));
    }
    Tuple v;
    if (!read<false>(o, v, std::index_sequence_for<Ts...>{})) return failed();
    return v;
  }
  static PyResult<Tuple> from_json(PyObject* o) {
    Py_ssize_t n = PyObject_Length(o);
    if (n < 0) return failed();
    if (n != Py_ssize_t(N)) {
      n = PyObject_Length(o);
      if (n < 0) return failed();
      return raise_value_error("expected " + std::to_string(N) + " elements, got " + std::to_string(n));
    }
    Tuple v;
    if (!read<true>(o, v, std::index_sequence_for<Ts...>{})) return failed();
    return v;
  }

 private:
  template <bool Json, size_t... I>
  static bool fill(PyObject* seq, const Tuple& v, std::index_sequence<I...>) {
    return (fill_one<Json, I>(seq, std::get<I>(v)) && ...);
  }
  template <bool Json, size_t I, typename M>
  static bool fill_one(PyObject* seq, const M& m) {
    PyObject* x = Json ? PyField<M>::to_json(m) : PyField<M>::to_python(m);
    if (!x) return false;
    if constexpr (Json) PyList_SET_ITEM(seq, Py_ssize_t(I), x);
    else PyTuple_SET_ITEM(seq, Py_ssize_t(I), x);
    return true;
  }
  template <bool Json, size_t... I>
  static bool read(PyObject* o, Tuple& v, std::index_sequence<I...>) {
    return (read_one<Json, I>(o, std::get<I>(v)) && ...);
  }
  template <bool Json, size_t I, typename M>
  static bool read_one(PyObject* o, M& slot) {
    if constexpr (Json) {
      Ref key = Ref::steal(PyLong_FromSsize_t(Py_ssize_t(I)));
      if (!key) return false;
      Ref item = Ref::steal(PyObject_GetItem(o, key.get()));
      if (!item) return false;
      auto r = PyField<M>::from_json(item.get());
      if (!r.ok()) return false;
      slot = std::move(r).value();
    } else {
      auto r = PyField<M>::from_python(PyTuple_GET_ITEM(o, Py_ssize_t(I)));
      if (!r.ok()) return false;
      slot = std::move(r).value();
    }
    return true;
  }
};

}  // namespace zarn::py
