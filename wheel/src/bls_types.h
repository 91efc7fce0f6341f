// The Python classes of the BLS values, keyed by their native types: G1Element (PublicKey),
// G2Element (Signature), GTElement, PrivateKey (SecretKey). Their members live in bls_classes.cpp;
// this header is what other classes need to wrap, accept and check BLS values.
//
// G1Element, G2Element and GTElement instances carry a borrow counter: members borrow the receiver
// shared, `+=` / `*=` exclusively, and arguments of these classes are borrowed shared while read.
// PrivateKey instances are immutable and carry none; their release wipes the scalar (SecretKey's
// destructor).
//
// PyField<PublicKey> / PyField<Signature> make the points fields of protocol records: a copy of the
// point held by a G1Element / G2Element (refused while the object is exclusively borrowed), "0x" +
// hex in JSON, and the JSON reader shared by the BLS values (decode_bls_json_bytes).
#pragma once

#include <array>
#include <span>
#include <string>
#include <type_traits>
#include <string_view>
#include <vector>

#include "zarn/binding/class.h"
#include "zarn/binding/convert.h"
#include "zarn/bls/gtelement.h"
#include "zarn/bls/public_key.h"
#include "zarn/bls/secret_key.h"
#include "zarn/bls/signature.h"
#include "zarn/bls/streamable.h"

namespace zarn::py {

template <>
struct ClassDef<bls::PublicKey> {
  static constexpr const char* name = "G1Element";
  static constexpr bool borrow_counter = true;
  static const char* doc() { return "G1Element()\n--\n\n"; }
  static void blocks(TypeBuilder& b);
  static std::span<const ClassAttr> attributes();
};

template <>
struct ClassDef<bls::Signature> {
  static constexpr const char* name = "G2Element";
  static constexpr bool borrow_counter = true;
  static const char* doc() { return "G2Element()\n--\n\n"; }
  static void blocks(TypeBuilder& b);
  static std::span<const ClassAttr> attributes();
};

template <>
struct ClassDef<bls::GTElement> {
  static constexpr const char* name = "GTElement";
  static constexpr bool borrow_counter = true;
  static const char* doc() { return ""; }
  static void blocks(TypeBuilder& b);
  static std::span<const ClassAttr> attributes();
};

template <>
struct ClassDef<bls::SecretKey> {
  static constexpr const char* name = "PrivateKey";
  static const char* doc() { return ""; }
  static void blocks(TypeBuilder& b);
  static std::span<const ClassAttr> attributes();
};

static_assert(sizeof(PyClass<bls::PublicKey>::Object) == 168);
static_assert(sizeof(PyClass<bls::Signature>::Object) == 312);
static_assert(sizeof(PyClass<bls::GTElement>::Object) == 600);
static_assert(sizeof(PyClass<bls::SecretKey>::Object) == 48);

// The JSON reader of the BLS values: a str (its UTF-8 text) through decode_bls_hex_text, else a
// sequence of byte values (a str is refused; any failure there is TypeError "invalid input type
// for <T>"), of exactly out.size() bytes (ValueError "<T>, invalid length <n> expected <N>").
// `out` is written only on success; the scratch of the sequence branch is wiped.
PyResult<void> decode_bls_json_bytes(PyObject* o, std::span<uint8_t> out, std::string_view type_name);

// The JSON forms of a point V held as T (V itself, or Encoded<V> in records): the "0x" hex text,
// and the reader (decode_bls_json_bytes naming the point, then T::from_bytes).
template <typename T, typename V = T>
struct BlsPointJson {
  static PyObject* to_json(const T& v) {
    const std::string text = v.to_hex_json();
    return PyUnicode_FromStringAndSize(text.data(), Py_ssize_t(text.size()));
  }
  static PyResult<T> from_json(PyObject* o) {
    std::array<uint8_t, V::kSize> bytes;
    ZARN_CHECK(decode_bls_json_bytes(o, bytes, std::is_same_v<V, bls::PublicKey> ? "PublicKey" : "Signature"));
    auto r = T::from_bytes(bytes);
    if (!r.ok()) return raise_value_error(r.error().value_error_text());
    return *r;
  }
};

template <typename V>
struct BlsPointField : BlsPointJson<V> {
  static PyObject* to_python(const V& v) { return PyClass<V>::wrap(V(v)); }
  static PyResult<V> from_python(PyObject* o) {
    if (!PyClass<V>::check(o)) return raise_type_mismatch(o, ClassDef<V>::name);
    ZARN_CHECK(PyClass<V>::check_not_mutably_borrowed(o));
    return PyClass<V>::value(o);
  }
};

template <>
struct PyField<bls::PublicKey> : BlsPointField<bls::PublicKey> {};
template <>
struct PyField<bls::Signature> : BlsPointField<bls::Signature> {};

// A record's point field: the Python side sees the point class; the kept bytes serve the JSON text.
template <typename V>
struct PyField<bls::Encoded<V>> : BlsPointJson<bls::Encoded<V>, V> {
  using E = bls::Encoded<V>;
  static PyObject* to_python(const E& v) { return PyClass<V>::wrap(V(v.value())); }
  static PyResult<E> from_python(PyObject* o) {
    auto r = BlsPointField<V>::from_python(o);
    if (!r.ok()) return failed();
    return E(*r);
  }
};

}  // namespace zarn::py

// Their types are made in bls_classes.cpp only.
ZARN_EXTERN_TYPE(bls::PublicKey)
ZARN_EXTERN_TYPE(bls::Signature)
ZARN_EXTERN_TYPE(bls::GTElement)
ZARN_EXTERN_TYPE(bls::SecretKey)
