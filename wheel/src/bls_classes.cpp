// The BLS classes: G1Element, G2Element, GTElement, PrivateKey and AugSchemeMPL.
//
// Blocks are handed to the type in iteration order (object protocol, JSON, bytes, then the class's
// own block), as every class of the module does. The element classes share one member set over
// their native value (ElementMembers<V>); PrivateKey has its own, since its text forms must never
// show the scalar and every scratch copy of it is wiped.
#include "bls_classes.h"

#include <array>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bls_types.h"
#include "record_class.h"
#include "zarn/binding/args.h"
#include "zarn/binding/boundary.h"
#include "zarn/binding/buffer.h"
#include "zarn/binding/module.h"
#include "zarn/bls/aug_scheme.h"
#include "zarn/bls/text_forms.h"
#include "zarn/bls/wipe.h"
#include "zarn/traits/streamable.h"

namespace zarn::py {

using bls::GTElement;
using bls::PublicKey;
using bls::SecretKey;
using bls::Signature;

// A str is read as hex text, and anything else as a sequence of integers from 0 to 255. A wrong
// type or a bad item gives a TypeError, while bad hex text or a wrong count gives a ValueError.
// The sequence path writes out only after the whole input has passed. The caller's span must not
// be longer than GTElement::kSize, because that is the size of the scratch buffer the result is
// copied from.
PyResult<void> decode_bls_json_bytes(PyObject* o, std::span<uint8_t> out, std::string_view type_name) {
  if (PyUnicode_Check(o)) {
    Py_ssize_t len = 0;
    // This returns null when the str holds something UTF-8 cannot encode, such as a lone
    // surrogate. CPython has then set its own exception, which must be cleared before the type
    // error below replaces it.
    const char* text = PyUnicode_AsUTF8AndSize(o, &len);
    if (text) {
      auto r = bls::decode_bls_hex_text(std::string_view(text, size_t(len)), out, type_name);
      if (!r.ok()) return raise_value_error(r.error().message());
      return Ok{};
    }
    // A str without a UTF-8 form falls to the sequence reading, which refuses every str.
    PyErr_Clear();
    return raise(PyExc_TypeError, bls::invalid_input_type_message(type_name));
  }
  // The sequence reading: every item is checked, the first out.size() are kept, all are counted.
  bls::SecretBytes<GTElement::kSize> scratch;
  // Whatever Python raised while the sequence was being read is dropped here, so the caller gets
  // one uniform TypeError instead of, say, an OverflowError from the integer conversion.
  const auto refuse = [&] {
    PyErr_Clear();
    return raise(PyExc_TypeError, bls::invalid_input_type_message(type_name));
  };
  // The size is asked for only to prove that the object has one. The count that decides the
  // outcome comes from the iteration, since a Python class may report one length and yield
  // another.
  if (!PySequence_Check(o) || PySequence_Size(o) < 0) return refuse();
  Ref it = Ref::steal(PyObject_GetIter(o));
  if (!it) return refuse();
  size_t count = 0;
  // PyIter_Next returns a new reference, which the Ref takes over so that each early return
  // releases the item. A null ends the loop both at exhaustion and on an exception, and the
  // PyErr_Occurred test after the loop tells the two apart.
  while (PyObject* raw = PyIter_Next(it.get())) {
    Ref item = Ref::steal(raw);
    Ref index = Ref::steal(PyNumber_Index(item.get()));
    if (!index) return refuse();
    // An integer too large for a long comes back as -1 with an exception set, so the range test
    // below catches it together with real negative values. For example 255 is kept, while 256, -1
    // and 2**100 are all refused.
    const long v = PyLong_AsLong(index.get());
    if (v < 0 || v > 255) return refuse();
    // Items past the end are still validated and counted but not stored. With a 32-byte target and
    // 40 valid items, the first 32 are kept and the error reports a count of 40. A bad item in
    // position 35 gives the TypeError instead of the length error.
    if (count < out.size() && count < scratch.size()) scratch[count] = uint8_t(v);
    ++count;
  }
  if (PyErr_Occurred()) return refuse();
  if (count != out.size()) return raise_value_error(bls::invalid_length_message(type_name, count, out.size()));
  std::memcpy(out.data(), scratch.data(), out.size());
  return Ok{};
}

namespace {

constexpr const char* kBytesParam[] = {"bytes"};
constexpr const char* kOtherParam[] = {"other"};
constexpr const char* kMsgParam[] = {"msg"};

PyObject* new_str(std::string_view s) { return PyUnicode_FromStringAndSize(s.data(), Py_ssize_t(s.size())); }
PyObject* new_bytes(const uint8_t* p, size_t n) {
  return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(p), Py_ssize_t(n));
}
// Sets the Python exception and returns the null pointer that CPython expects from a failed call,
// so a body can raise and return in one statement.
PyObject* raise_null(PyObject* type, std::string_view text) {
  (void)raise(type, text);
  return nullptr;
}
int64_t hash_of_bytes(const uint8_t* p, size_t n) noexcept {
  SipHasher13 h(0, 0);
  h.write(p, n);
  return python_hash_value(h.finish());
}

// Argument conversions of the methods: a TypeError gets the parameter's name, other errors pass.
template <typename V>
PyResult<typename PyClass<V>::Receiver> borrowed_arg(PyObject* o, const char* name) {
  // The receiver in the result stands for a shared borrow of the argument, so the caller keeps it
  // in a local until the native call has finished.
  auto r = PyClass<V>::borrow_argument(o);
  if (!r.ok()) add_argument_name(name);
  return r;
}
// The span points straight into the bytes object and owns nothing. It is valid while the object
// lives, which the caller's argument reference guarantees for the length of the call. Only bytes
// and its subclasses pass; a bytearray, whose storage could move, is a type error.
PyResult<std::span<const uint8_t>> bytes_arg(PyObject* o, const char* name) {
  if (!PyBytes_Check(o)) {
    (void)raise_type_mismatch(o, "PyBytes");
    add_argument_name(name);
    return failed();
  }
  return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(PyBytes_AS_STRING(o)), size_t(PyBytes_GET_SIZE(o)));
}
// Returns a pointer into the Python object itself. No borrow guard is needed because a PrivateKey
// is never changed after creation, but the pointer must not outlive the argument.
PyResult<const SecretKey*> private_key_arg(PyObject* o, const char* name) {
  if (!PyClass<SecretKey>::check(o)) {
    (void)raise_type_mismatch(o, "PrivateKey");
    add_argument_name(name);
    return failed();
  }
  return &PyClass<SecretKey>::value(o);
}
// Child indexes are unsigned 32-bit values; the conversion's own error is passed on, with the
// parameter name added where that applies.
PyResult<uint32_t> index_arg(PyObject* o, const char* name) {
  auto r = PyField<uint32_t>::from_python(o);
  if (!r.ok()) add_argument_name(name);
  return r;
}

PyObject* size_attr(long n) { return PyLong_FromLong(n); }

// ---------------------------------------------------------------------------------------------
// The member set of the element classes (G1Element, G2Element, GTElement).

template <typename V>
struct ElementMembers {
  using C = PyClass<V>;
  static constexpr size_t N = V::kSize;
  static constexpr const char* name = ClassDef<V>::name;

  // Taking the array by reference with a fixed length of one makes the compiler reject a longer
  // name list, which would disagree with the required count of 1 passed here.
  static ArgSpec one_param(const char* member, const char* const (&param)[1]) { return {name, member, param, 1}; }

  // object protocol
  static PyObject* str_body(PyObject* self) {
    // The result has two layers: *v is the receiver that holds the borrow and **v is the native
    // value. The local keeps the borrow open until the body returns, and a failed borrow has
    // already set the exception.
    auto v = C::self(self);
    if (!v.ok()) return nullptr;
    return new_str((*v)->format_hex());
  }
  static PyObject* repr_body(PyObject* self) {
    auto v = C::self(self);
    if (!v.ok()) return nullptr;
    std::string text = "<";
    text += name;
    text += ' ';
    text += (*v)->format_hex();
    text += '>';
    return new_str(text);
  }
  static PyObject* richcompare_body(PyObject* self, PyObject* other, int op) {
    // NotImplemented, rather than an exception, lets Python try the other operand's comparison and
    // then its own default, so comparing an element with an unrelated object using == gives False
    // instead of an error.
    if (!C::check(self)) Py_RETURN_NOTIMPLEMENTED;
    auto a = C::self(self);
    if (!a.ok()) return nullptr;
    auto b = C::borrow_argument(other);
    if (!b.ok()) {
      // The failed borrow left an exception behind. Returning NotImplemented with an exception
      // still set would break CPython's calling rules, so it is cleared first.
      PyErr_Clear();
      Py_RETURN_NOTIMPLEMENTED;
    }
    if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
    const bool equal = **a == **b;
    // One expression serves both operators. For equal values, == gives (true == true), which is
    // True, and != gives (false == true), which is False.
    return PyBool_FromLong((op == Py_EQ) == equal);
  }
  static Py_hash_t hash_body(PyObject* self) {
    auto v = C::self(self);
    // CPython reads -1 from a hash slot as "an exception is set", so it serves as the error return
    // here.
    if (!v.ok()) return -1;
    return Py_hash_t(python_hash(**v));
  }

  // JSON
  static PyObject* to_json_dict_body(PyObject* self) {
    auto v = C::self(self);
    if (!v.ok()) return nullptr;
    return new_str((*v)->to_hex_json());
  }

  // bytes
  template <bool Prefix>
  static PyObject* parse_buffer(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    // The static lives inside the template, so each combination of class and Prefix has its own
    // spec, built on the first call with the matching method name for error messages.
    static const ArgSpec spec = one_param(Prefix ? "parse_prefix" : "from_bytes", kBlobParam);
    // The view has to stay in scope until parsing is done, because view.bytes() refers to the
    // caller's buffer and does not copy it.
    ByteView view;
    if (!acquire_blob(view, spec, Prefix, args, nargs, kwnames)) return nullptr;
    if constexpr (Prefix) {
      auto r = zarn::parse_prefix<V>(view.bytes());
      if (!r.ok()) return raise_null(PyExc_ValueError, r.error().message());
      // The second half of the pair goes back to Python next to the element, so the caller can
      // tell how much of the buffer was used and continue after it.
      return parse_prefix_result(C::wrap(V(r->first)), r->second);
    } else {
      auto r = zarn::from_bytes<V>(view.bytes());
      if (!r.ok()) return raise_null(PyExc_ValueError, r.error().message());
      return C::wrap(V(*r));
    }
  }
  static PyObject* from_bytes_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return parse_buffer<false>(args, nargs, kwnames);
  }
  static PyObject* parse_prefix_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return parse_buffer<true>(args, nargs, kwnames);
  }
  static PyObject* get_hash_body(PyObject* self) {
    auto v = C::self(self);
    if (!v.ok()) return nullptr;
    const Digest32 d = (*v)->get_hash();
    return new_bytes(d.data(), d.size());
  }
  static PyObject* to_bytes_body(PyObject* self) {
    auto v = C::self(self);
    if (!v.ok()) return nullptr;
    uint8_t out[N];
    (*v)->to_bytes(out);
    return new_bytes(out, N);
  }
  static PyObject* deepcopy_body(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    auto v = C::self(self);
    if (!v.ok()) return nullptr;
    // The memo is parsed so that the call signature is enforced, but it is not read: the copy is
    // made from the native value alone and has no nested Python objects to track.
    static const ArgSpec spec = one_param("__deepcopy__", kMemoParam);
    PyObject* memo;
    if (!parse_fastcall(spec, args, nargs, kwnames, &memo)) return nullptr;
    return C::wrap(V(**v));
  }
  static PyObject* copy_body(PyObject* self) {
    auto v = C::self(self);
    if (!v.ok()) return nullptr;
    // The copy has to be a new object, because the in-place operators change an element's value.
    // Returning self would let a later += on the copy alter the original as well.
    return C::wrap(V(**v));
  }

  // from_bytes_unchecked(bytes): exactly N byte values from any sequence.
  static PyObject* from_bytes_unchecked_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const ArgSpec spec = one_param("from_bytes_unchecked", kBytesParam);
    PyObject* arg;
    if (!parse_fastcall(spec, args, nargs, kwnames, &arg)) return nullptr;
    // The array starts uninitialised and is read only after byte_array_from_sequence has
    // succeeded.
    std::array<uint8_t, N> bytes;
    if (!byte_array_from_sequence(arg, bytes).ok()) {
      add_argument_name("bytes");
      return nullptr;
    }
    // Building a GTElement from N bytes has no failure path, so it is wrapped directly. The two
    // point classes can refuse the bytes, and that refusal becomes a ValueError.
    if constexpr (std::is_same_v<V, GTElement>) {
      return C::wrap(GTElement::from_bytes(bytes));
    } else {
      auto r = V::from_bytes_unchecked(bytes);
      if (!r.ok()) return raise_null(PyExc_ValueError, r.error().value_error_text());
      return C::wrap(V(*r));
    }
  }

  // Two-operand operators: NotImplemented for a left operand of another class and for a right
  // operand that cannot be borrowed shared (another type, or the object `op=` holds exclusively).
  template <V (*Op)(const V&, const V&)>
  static PyObject* binary_body(PyObject* left, PyObject* right) {
    // CPython may call this slot because of the right operand's type, as in 1 + point, with the
    // foreign object still on the left. The check must therefore come before self(), which expects
    // an object of this class.
    if (!C::check(left)) Py_RETURN_NOTIMPLEMENTED;
    auto a = C::self(left);
    if (!a.ok()) return nullptr;
    auto b = C::borrow_argument(right);
    if (!b.ok()) {
      PyErr_Clear();
      Py_RETURN_NOTIMPLEMENTED;
    }
    return C::wrap(Op(**a, **b));
  }
  template <void (*Op)(V&, const V&)>
  static PyObject* inplace_body(PyObject* left, PyObject* right) {
    if (!C::check(left)) Py_RETURN_NOTIMPLEMENTED;
    // The exclusive borrow of the left operand is taken first. In a += a the shared borrow of the
    // same object then fails and NotImplemented is returned, so Python falls back to the plain
    // binary slot, which borrows both sides shared and yields a new object.
    auto a = C::self_mut(left);
    if (!a.ok()) return nullptr;
    auto b = C::borrow_argument(right);
    if (!b.ok()) {
      PyErr_Clear();
      Py_RETURN_NOTIMPLEMENTED;
    }
    // The value is changed inside the existing object, so every other Python name bound to it sees
    // the new value too. After b = a and a += c, b has changed as well.
    Op(**a, **b);
    // The slot has to return a new reference, while left is only borrowed from the caller, hence
    // the added reference.
    return Py_NewRef(left);
  }

  // The standard blocks, in iteration order: object protocol, JSON, bytes.
  static void standard_blocks(TypeBuilder& b) {
    add_object_protocol_slots<ElementMembers>(b);
    add_wire_members<ElementMembers>(b);
  }

  // There is no general definition, only one specialisation for each element class below. They
  // must appear before the blocks() functions that use them, and a further element class would
  // need its own.
  static PyObject* from_json_dict_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
};

template <>
PyObject* ElementMembers<PublicKey>::from_json_dict_body(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                                         PyObject* kwnames) {
  static const ArgSpec spec = one_param("from_json_dict", kJsonParam);
  PyObject* o;
  if (!parse_fastcall(spec, args, nargs, kwnames, &o)) return nullptr;
  auto r = PyField<PublicKey>::from_json(o);
  if (!r.ok()) return nullptr;
  return C::wrap(PublicKey(*r));
}
template <>
PyObject* ElementMembers<Signature>::from_json_dict_body(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                                         PyObject* kwnames) {
  static const ArgSpec spec = one_param("from_json_dict", kJsonParam);
  PyObject* o;
  if (!parse_fastcall(spec, args, nargs, kwnames, &o)) return nullptr;
  auto r = PyField<Signature>::from_json(o);
  if (!r.ok()) return nullptr;
  return C::wrap(Signature(*r));
}
template <>
PyObject* ElementMembers<GTElement>::from_json_dict_body(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                                         PyObject* kwnames) {
  static const ArgSpec spec = one_param("from_json_dict", kJsonParam);
  PyObject* o;
  if (!parse_fastcall(spec, args, nargs, kwnames, &o)) return nullptr;
  // Unlike the two point classes, GTElement does not go through PyField here. The input is read as
  // text and then decoded, with a decoding failure raised as a ValueError.
  auto text = str_utf8(o);
  if (!text.ok()) return nullptr;
  auto r = GTElement::from_hex_json_text(*text);
  if (!r.ok()) return raise_null(PyExc_ValueError, r.error().message());
  return C::wrap(GTElement(*r));
}

// ---------------------------------------------------------------------------------------------
// G1Element and G2Element.

template <typename V>
struct PointMembers : ElementMembers<V> {
  using E = ElementMembers<V>;
  using C = PyClass<V>;

  static V add(const V& a, const V& b) { return a + b; }
  static void add_assign(V& a, const V& b) { a.add_assign(b); }

  static PyObject* new_body(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    static const ArgSpec spec{E::name, "__new__", {}, 0};
    // The constructor takes no parameters, but C++ has no zero-length arrays, so a single unused
    // slot stands in as the output array.
    PyObject* none[1] = {nullptr};
    if (!parse_tuple_dict(spec, args, kwargs, none)) return nullptr;
    // The instance is allocated for the type Python passed in, unlike the other bodies, which use
    // wrap. Its value is the default-constructed V.
    return C::alloc(type, V());
  }
  static PyObject* generator_body(PyObject*) { return C::wrap(V::generator()); }

  // pair(other): e(g1, g2) with the other class's point on its side.
  static PyObject* pair_body(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    auto v = C::self(self);
    if (!v.ok()) return nullptr;
    static const ArgSpec spec = E::one_param("pair", kOtherParam);
    PyObject* arg;
    if (!parse_fastcall(spec, args, nargs, kwnames, &arg)) return nullptr;
    // The pairing takes the G1 point first whichever side the method was called on. g1.pair(g2)
    // and g2.pair(g1) therefore make the same pairing call and give equal results.
    if constexpr (std::is_same_v<V, PublicKey>) {
      auto other = borrowed_arg<Signature>(arg, "other");
      if (!other.ok()) return nullptr;
      return PyClass<GTElement>::wrap(GTElement::pairing(**v, **other));
    } else {
      auto other = borrowed_arg<PublicKey>(arg, "other");
      if (!other.ok()) return nullptr;
      return PyClass<GTElement>::wrap(GTElement::pairing(**other, **v));
    }
  }
  static PyObject* fingerprint_body(PyObject* self) {
    auto v = C::self(self);
    if (!v.ok()) return nullptr;
    return PyLong_FromUnsignedLong((*v)->fingerprint());
  }

  // These slots are kept apart from standard_blocks so that each class can add them after its own
  // methods. The word "template" in the operator lines is needed because E depends on V.
  static void operator_slots(TypeBuilder& b) {
    b.slot(Py_tp_new, as_slot(&new_slot<&new_body>));
    b.slot(Py_tp_repr, as_slot(&self_only<&E::repr_body>));
    b.slot(Py_nb_inplace_add, as_slot(&binary<&E::template inplace_body<&add_assign>>));
    b.slot(Py_nb_add, as_slot(&binary<&E::template binary_body<&add>>));
  }
};

using G1 = PointMembers<PublicKey>;
using G2 = PointMembers<Signature>;
using GT = ElementMembers<GTElement>;

// Free functions wrap the member functions because the operator bodies take a plain function
// pointer as a template argument. GTElement combines with *, where the point classes use +.
GTElement gt_mul(const GTElement& a, const GTElement& b) { return a.mul(b); }
void gt_mul_assign(GTElement& a, const GTElement& b) { a.mul_assign(b); }

// ---------------------------------------------------------------------------------------------
// PrivateKey: immutable, no borrow counter; the text forms name the public key's fingerprint only.

struct KeyMembers {
  using C = PyClass<SecretKey>;
  static constexpr const char* name = "PrivateKey";
  static ArgSpec one_param(const char* member, const char* const (&param)[1]) { return {name, member, param, 1}; }

  // "<PrivateKey fingerprint=N>": str() and repr() end up in logs and tracebacks, so they identify
  // the key by its public key's fingerprint and never show the scalar. The export forms are
  // to_bytes, __bytes__ and to_json_dict.
  static PyObject* text_body(PyObject* self) {
    auto k = C::self(self);
    if (!k.ok()) return nullptr;
    return new_str("<PrivateKey fingerprint=" + std::to_string((*k)->public_key().fingerprint()) + ">");
  }
  static PyObject* richcompare_body(PyObject* self, PyObject* other, int op) {
    // Both operands are checked before value() reads them, since value() returns the native key
    // directly with no result to test. Ordering operators are left to Python, which raises a
    // TypeError for them.
    if (!C::check(self) || !C::check(other) || (op != Py_EQ && op != Py_NE)) Py_RETURN_NOTIMPLEMENTED;
    const bool equal = C::value(self) == C::value(other);
    return PyBool_FromLong((op == Py_EQ) == equal);
  }
  static Py_hash_t hash_body(PyObject* self) {
    auto k = C::self(self);
    if (!k.ok()) return -1;
    // The serialised scalar is held in SecretBytes so that this temporary copy is wiped when the
    // body returns.
    const bls::SecretBytes<32> bytes = (*k)->to_bytes();
    return Py_hash_t(hash_of_bytes(bytes.data(), bytes.size()));
  }

  static PyObject* from_json_dict_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const ArgSpec spec = one_param("from_json_dict", kJsonParam);
    PyObject* o;
    if (!parse_fastcall(spec, args, nargs, kwnames, &o)) return nullptr;
    bls::SecretBytes<32> bytes;
    // The text and sequence forms are both decoded into a wiping buffer. Having 32 bytes is not
    // enough: from_bytes below still applies the range check, whose failure is a ValueError.
    if (!decode_bls_json_bytes(o, bytes.span(), "PrivateKey").ok()) return nullptr;
    auto r = SecretKey::from_bytes(bytes.span());
    if (!r.ok()) return raise_null(PyExc_ValueError, r.error().value_error_text());
    return C::wrap(std::move(*r));
  }
  static PyObject* to_json_dict_body(PyObject* self) {
    auto k = C::self(self);
    if (!k.ok()) return nullptr;
    return new_str((*k)->to_hex_json().text());
  }

  // 32 bytes at the cursor through the range check; the error is the wire form's.
  static ParseResult<SecretKey> parse(ParseCursor& c) {
    ZARN_TRY(b, read_bytes(c, SecretKey::kSize));
    auto r = SecretKey::from_bytes(std::span<const uint8_t, SecretKey::kSize>(b.data(), SecretKey::kSize));
    if (!r.ok()) return Err(StreamableError::custom(r.error().display_text()));
    return std::move(*r);
  }
  template <bool Prefix>
  static PyObject* parse_buffer(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const ArgSpec spec = one_param(Prefix ? "parse_prefix" : "from_bytes", kBlobParam);
    ByteView view;
    if (!acquire_blob(view, spec, Prefix, args, nargs, kwnames)) return nullptr;
    ParseCursor c(view.bytes());
    auto r = parse(c);
    if (!r.ok()) return raise_null(PyExc_ValueError, r.error().message());
    // Only the treatment of leftover bytes differs. Given a valid key followed by 8 more bytes,
    // parse_prefix returns the key and a position of 32, while from_bytes rejects the same 40-byte
    // buffer as too large.
    if constexpr (Prefix) {
      return parse_prefix_result(C::wrap(std::move(*r)), uint32_t(c.position));
    } else {
      // A rejected key is wiped by SecretKey's destructor as `r` goes.
      if (!c.at_end()) return raise_null(PyExc_ValueError, StreamableError(StreamableError::Kind::InputBufferTooLarge).message());
      return C::wrap(std::move(*r));
    }
  }
  static PyObject* from_bytes_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return parse_buffer<false>(args, nargs, kwnames);
  }
  static PyObject* parse_prefix_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return parse_buffer<true>(args, nargs, kwnames);
  }
  static PyObject* get_hash_body(PyObject* self) {
    auto k = C::self(self);
    if (!k.ok()) return nullptr;
    // The hash is SHA-256 over whatever update_digest feeds in, so that method alone decides which
    // form of the key is hashed.
    Sha256 d;
    (*k)->update_digest(d);
    const Digest32 digest = d.finalize();
    return new_bytes(digest.data(), digest.size());
  }
  static PyObject* to_bytes_body(PyObject* self) {
    auto k = C::self(self);
    if (!k.ok()) return nullptr;
    const bls::SecretBytes<32> bytes = (*k)->to_bytes();
    return new_bytes(bytes.data(), bytes.size());
  }
  static PyObject* deepcopy_body(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    auto k = C::self(self);
    if (!k.ok()) return nullptr;
    static const ArgSpec spec = one_param("__deepcopy__", kMemoParam);
    PyObject* memo;
    if (!parse_fastcall(spec, args, nargs, kwnames, &memo)) return nullptr;
    // A new object gets its own copy of the scalar, and that copy lives as long as the new object
    // does.
    return C::wrap(SecretKey(**k));
  }
  static PyObject* copy_body(PyObject* self) {
    auto k = C::self(self);
    if (!k.ok()) return nullptr;
    return C::wrap(SecretKey(**k));
  }

  static PyObject* sign_g2_body(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    auto k = C::self(self);
    if (!k.ok()) return nullptr;
    static const ArgSpec spec = one_param("sign_g2", kMsgParam);
    PyObject* arg;
    if (!parse_fastcall(spec, args, nargs, kwnames, &arg)) return nullptr;
    auto msg = bytes_arg(arg, "msg");
    if (!msg.ok()) return nullptr;
    // This is the same call that AugSchemeMPL.sign makes when no prepend_pk is given, so a change
    // to one path should be matched in the other.
    return PyClass<Signature>::wrap(bls::sign_augmented(**k, *msg));
  }
  static PyObject* get_g1_body(PyObject* self) {
    auto k = C::self(self);
    if (!k.ok()) return nullptr;
    return PyClass<PublicKey>::wrap((*k)->public_key());
  }
};

// ---------------------------------------------------------------------------------------------
// AugSchemeMPL: nine static methods; the class holds nothing and is never instantiated.

struct Aug {
  static constexpr const char* name = "AugSchemeMPL";

  // K is deduced from the name list, and out must have at least K slots, one per parameter. An
  // optional parameter that was not passed leaves a null in its slot. The spec is built on each
  // call because its contents come from the arguments.
  template <size_t K>
  static bool parse(const char* member, const char* const (&params)[K], size_t required, PyObject* const* args,
                    Py_ssize_t nargs, PyObject* kwnames, PyObject** out) {
    const ArgSpec spec{name, member, params, required};
    return parse_fastcall(spec, args, nargs, kwnames, out);
  }

  static PyObject* sign_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    // The first parameter is called "pk" but takes a PrivateKey. The name is part of the Python
    // interface, since callers may pass it by keyword.
    static constexpr const char* params[] = {"pk", "msg", "prepend_pk"};
    PyObject* a[3];
    if (!parse("sign", params, 2, args, nargs, kwnames, a)) return nullptr;
    auto sk = private_key_arg(a[0], "pk");
    if (!sk.ok()) return nullptr;
    auto msg = bytes_arg(a[1], "msg");
    if (!msg.ok()) return nullptr;
    // Leaving prepend_pk out (a null slot) and passing None mean the same thing: the plain
    // augmented signature. The null test must come first because the parser fills the slot only
    // when the argument is given.
    if (a[2] && a[2] != Py_None) {
      auto prefix = borrowed_arg<PublicKey>(a[2], "prepend_pk");
      if (!prefix.ok()) return nullptr;
      return PyClass<Signature>::wrap(bls::sign_with_prefix_key(**sk, **prefix, *msg));
    }
    return PyClass<Signature>::wrap(bls::sign_augmented(**sk, *msg));
  }

  static PyObject* aggregate_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static constexpr const char* params[] = {"sigs"};
    PyObject* list;
    if (!parse("aggregate", params, 1, args, nargs, kwnames, &list)) return nullptr;
    // Only a real list or a subclass is accepted, because the PyList macros below read the list's
    // internals without any checks of their own.
    if (!PyList_Check(list)) {
      (void)raise_type_mismatch(list, "PyList");
      add_argument_name("sigs");
      return nullptr;
    }
    // The sum starts from a default-constructed Signature, so an empty list returns that value and
    // raises no error.
    Signature sum;
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(list); ++i) {
      // PyList_GET_ITEM hands out a borrowed reference. The Ref keeps the item alive during the
      // conversion, even if the list drops it, and the size is read again on each pass for the
      // same reason.
      Ref item = Ref::borrow(PyList_GET_ITEM(list, i));
      auto sig = PyField<Signature>::from_python(item.get());
      if (!sig.ok()) return nullptr;
      sum.add_assign(*sig);
    }
    return PyClass<Signature>::wrap(std::move(sum));
  }

  static PyObject* verify_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static constexpr const char* params[] = {"pk", "msg", "sig"};
    PyObject* a[3];
    if (!parse("verify", params, 3, args, nargs, kwnames, a)) return nullptr;
    auto pk = borrowed_arg<PublicKey>(a[0], "pk");
    if (!pk.ok()) return nullptr;
    auto msg = bytes_arg(a[1], "msg");
    if (!msg.ok()) return nullptr;
    auto sig = borrowed_arg<Signature>(a[2], "sig");
    if (!sig.ok()) return nullptr;
    // The native call takes the signature first, unlike the Python parameter order. A signature
    // that does not match gives False; exceptions are reserved for arguments of the wrong kind.
    return PyBool_FromLong(bls::verify_augmented(**sig, **pk, *msg));
  }

  // One message of aggregate_verify, owned: bytes directly, a str refused, anything else through
  // the sequence walk of byte values.
  static PyResult<std::vector<uint8_t>> message_item(PyObject* o) {
    if (PyBytes_Check(o)) {
      const auto* p = reinterpret_cast<const uint8_t*>(PyBytes_AS_STRING(o));
      return std::vector<uint8_t>(p, p + PyBytes_GET_SIZE(o));
    }
    // A str is itself a sequence, so it is turned away before the walk and gets a message of its
    // own.
    if (PyUnicode_Check(o)) return raise(PyExc_TypeError, kStrToList);
    return sequence_walk<uint8_t>(o, [](PyObject* item) { return PyField<uint8_t>::from_python(item); });
  }

  static PyObject* aggregate_verify_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static constexpr const char* params[] = {"pks", "msgs", "sig"};
    PyObject* a[3];
    if (!parse("aggregate_verify", params, 3, args, nargs, kwnames, a)) return nullptr;
    PyObject* const pks = a[0];
    PyObject* const msgs = a[1];
    if (!PyList_Check(pks)) {
      (void)raise_type_mismatch(pks, "PyList");
      add_argument_name("pks");
      return nullptr;
    }
    if (!PyList_Check(msgs)) {
      (void)raise_type_mismatch(msgs, "PyList");
      add_argument_name("msgs");
      return nullptr;
    }
    // The signature is borrowed before any message is read, and the borrow is held until the
    // verification at the end has used it.
    auto sig = borrowed_arg<Signature>(a[2], "sig");
    if (!sig.ok()) return nullptr;
    // Unequal lengths are an error rather than a False result. Two empty lists pass this test and
    // reach the native function with no pairs, which then decides the result.
    if (PyList_GET_SIZE(pks) != PyList_GET_SIZE(msgs)) {
      return raise_null(PyExc_RuntimeError, "aggregate_verify expects the same number of public keys as messages");
    }
    // Reading a message may run Python code (its __index__, __iter__, ...), which may change the
    // lists: both lengths are read afresh at every step.
    std::vector<PublicKey> keys;
    std::vector<std::vector<uint8_t>> messages;
    keys.reserve(size_t(PyList_GET_SIZE(pks)));
    messages.reserve(size_t(PyList_GET_SIZE(pks)));
    // The loop is bounded by the shorter of the two current lengths, so index i is inside both
    // lists when the pass begins.
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(pks) && i < PyList_GET_SIZE(msgs); ++i) {
      Ref pk_item = Ref::borrow(PyList_GET_ITEM(pks, i));
      auto pk = PyField<PublicKey>::from_python(pk_item.get());
      if (!pk.ok()) return nullptr;
      // The message item is held by its own Ref because message_item may run Python code that
      // removes it from the list while it is being read.
      Ref msg_item = Ref::borrow(PyList_GET_ITEM(msgs, i));
      auto msg = message_item(msg_item.get());
      if (!msg.ok()) return nullptr;
      // Both vectors grow only once the key and its message have been converted, so they always
      // have equal length and matching positions.
      keys.push_back(*pk);
      messages.push_back(std::move(*msg));
    }
    // The spans point into the messages vector, so it must not be changed or destroyed before the
    // verification returns.
    std::vector<std::span<const uint8_t>> spans(messages.begin(), messages.end());
    return PyBool_FromLong(bls::aggregate_verify_augmented(**sig, keys, spans));
  }

  static PyObject* g2_from_message_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static constexpr const char* params[] = {"msg"};
    PyObject* arg;
    if (!parse("g2_from_message", params, 1, args, nargs, kwnames, &arg)) return nullptr;
    auto msg = bytes_arg(arg, "msg");
    if (!msg.ok()) return nullptr;
    return PyClass<Signature>::wrap(bls::hash_message_to_g2(*msg));
  }

  // The flag picks the derivation at compile time, and the member name is passed in so that
  // argument errors name the method the caller used. Only the unhardened form has a public key
  // counterpart in this class.
  template <bool Hardened>
  static PyObject* derive_sk(const char* member, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static constexpr const char* params[] = {"sk", "index"};
    PyObject* a[2];
    if (!parse(member, params, 2, args, nargs, kwnames, a)) return nullptr;
    auto sk = private_key_arg(a[0], "sk");
    if (!sk.ok()) return nullptr;
    auto index = index_arg(a[1], "index");
    if (!index.ok()) return nullptr;
    if constexpr (Hardened) return PyClass<SecretKey>::wrap((*sk)->derive_hardened(*index));
    else return PyClass<SecretKey>::wrap((*sk)->derive_unhardened(*index));
  }
  static PyObject* derive_child_sk_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return derive_sk<true>("derive_child_sk", args, nargs, kwnames);
  }
  static PyObject* derive_child_sk_unhardened_body(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                                   PyObject* kwnames) {
    return derive_sk<false>("derive_child_sk_unhardened", args, nargs, kwnames);
  }
  static PyObject* derive_child_pk_unhardened_body(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                                   PyObject* kwnames) {
    static constexpr const char* params[] = {"pk", "index"};
    PyObject* a[2];
    if (!parse("derive_child_pk_unhardened", params, 2, args, nargs, kwnames, a)) return nullptr;
    auto pk = borrowed_arg<PublicKey>(a[0], "pk");
    if (!pk.ok()) return nullptr;
    auto index = index_arg(a[1], "index");
    if (!index.ok()) return nullptr;
    return PyClass<PublicKey>::wrap((*pk)->derive_unhardened(*index));
  }

  static PyObject* key_gen_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static constexpr const char* params[] = {"seed"};
    PyObject* arg;
    if (!parse("key_gen", params, 1, args, nargs, kwnames, &arg)) return nullptr;
    auto seed = bytes_arg(arg, "seed");
    if (!seed.ok()) return nullptr;
    // The length is tested here because from_seed returns a key directly and has no way to report
    // an error. A short seed is a RuntimeError, not the ValueError used for malformed keys
    // elsewhere.
    if (seed->size() < SecretKey::kMinSeedSize) return raise_null(PyExc_RuntimeError, "Seed size must be at leat 32 bytes");
    return PyClass<SecretKey>::wrap(SecretKey::from_seed(*seed));
  }

  // The type must be read before tp_free, since the object's memory is gone afterwards. Instances
  // of a heap type hold a reference to their type, and it is given back last because tp_free is
  // reached through that type.
  static void release(PyObject* o) {
    PyTypeObject* type = Py_TYPE(o);
    type->tp_free(o);
    Py_DECREF(type);
  }

  static PyResult<PyTypeObject*> create() {
    // METH_STATIC means no instance or class is passed, which is why each body leaves its first
    // parameter unnamed.
    constexpr int kStatic = METH_FASTCALL | METH_KEYWORDS | METH_STATIC;
    TypeBuilder b;
    b.method("sign", as_cfunction(&fastcall<&sign_body>), kStatic, "sign(pk, msg, prepend_pk=None)\n--\n\n");
    b.method("aggregate", as_cfunction(&fastcall<&aggregate_body>), kStatic, "aggregate(sigs)\n--\n\n");
    b.method("verify", as_cfunction(&fastcall<&verify_body>), kStatic, "verify(pk, msg, sig)\n--\n\n");
    b.method("aggregate_verify", as_cfunction(&fastcall<&aggregate_verify_body>), kStatic,
             "aggregate_verify(pks, msgs, sig)\n--\n\n");
    b.method("g2_from_message", as_cfunction(&fastcall<&g2_from_message_body>), kStatic,
             "g2_from_message(msg)\n--\n\n");
    b.method("derive_child_sk", as_cfunction(&fastcall<&derive_child_sk_body>), kStatic,
             "derive_child_sk(sk, index)\n--\n\n");
    b.method("derive_child_sk_unhardened", as_cfunction(&fastcall<&derive_child_sk_unhardened_body>), kStatic,
             "derive_child_sk_unhardened(sk, index)\n--\n\n");
    b.method("derive_child_pk_unhardened", as_cfunction(&fastcall<&derive_child_pk_unhardened_body>), kStatic,
             "derive_child_pk_unhardened(pk, index)\n--\n\n");
    b.method("key_gen", as_cfunction(&fastcall<&key_gen_body>), kStatic, "key_gen(seed)\n--\n\n");
    // The object header and the (never taken) borrow counter; the class holds no value.
    const TypeShape shape{name, "", int(sizeof(PyObject) + sizeof(int64_t)), false, &dealloc<&release>};
    return create_type_object(shape, b);
  }

  // Holds the type object once create() has built it, so that later lookups through this cell can
  // share the same type.
  static inline TypeCell cell;
};

// The size attributes are given as functions because a Python integer cannot be made in a
// constexpr table; it has to be created while the interpreter is running.
PyObject* g1_size() { return size_attr(long(PublicKey::kSize)); }
PyObject* g2_size() { return size_attr(long(Signature::kSize)); }
PyObject* gt_size() { return size_attr(long(GTElement::kSize)); }
PyObject* key_size() { return size_attr(long(SecretKey::kSize)); }

constexpr ClassAttr kG1Attrs[] = {{"SIZE", &g1_size}};
constexpr ClassAttr kG2Attrs[] = {{"SIZE", &g2_size}};
constexpr ClassAttr kGTAttrs[] = {{"SIZE", &gt_size}};
constexpr ClassAttr kKeyAttrs[] = {{"PRIVATE_KEY_SIZE", &key_size}};

}  // namespace

// The returned span refers to a namespace-level constant array, so it stays valid for the life of
// the program.
std::span<const ClassAttr> ClassDef<PublicKey>::attributes() { return kG1Attrs; }
std::span<const ClassAttr> ClassDef<Signature>::attributes() { return kG2Attrs; }
std::span<const ClassAttr> ClassDef<GTElement>::attributes() { return kGTAttrs; }
std::span<const ClassAttr> ClassDef<SecretKey>::attributes() { return kKeyAttrs; }

// The order of registration is deliberate: the standard blocks come first, then the class's own
// methods, then the operator slots. New members belong in the matching place.
void ClassDef<PublicKey>::blocks(TypeBuilder& b) {
  G1::standard_blocks(b);
  constexpr int kStatic = METH_FASTCALL | METH_KEYWORDS | METH_STATIC;
  b.method("from_bytes_unchecked", as_cfunction(&fastcall<&G1::from_bytes_unchecked_body>), kStatic,
           "from_bytes_unchecked(bytes)\n--\n\n");
  b.method("generator", as_cfunction(&noargs<&G1::generator_body>), METH_NOARGS | METH_STATIC, "generator()\n--\n\n");
  b.method("pair", as_cfunction(&fastcall<&G1::pair_body>), METH_FASTCALL | METH_KEYWORDS, "pair($self, other)\n--\n\n");
  b.method("get_fingerprint", as_cfunction(&noargs<&G1::fingerprint_body>), METH_NOARGS,
           "get_fingerprint($self)\n--\n\n");
  G1::operator_slots(b);
}

// Here pair comes before generator, the reverse of G1Element. The two lists should not be merged
// or sorted, because the position of each member is part of what is handed to the type.
void ClassDef<Signature>::blocks(TypeBuilder& b) {
  G2::standard_blocks(b);
  b.method("from_bytes_unchecked", as_cfunction(&fastcall<&G2::from_bytes_unchecked_body>),
           METH_FASTCALL | METH_KEYWORDS | METH_STATIC, "from_bytes_unchecked(bytes)\n--\n\n");
  b.method("pair", as_cfunction(&fastcall<&G2::pair_body>), METH_FASTCALL | METH_KEYWORDS, "pair($self, other)\n--\n\n");
  b.method("generator", as_cfunction(&noargs<&G2::generator_body>), METH_NOARGS | METH_STATIC, "generator()\n--\n\n");
  G2::operator_slots(b);
}

// This class registers no constructor, generator or pair of its own. Its values come from parsing,
// from copies, from multiplication and from the pair methods of the two point classes.
void ClassDef<GTElement>::blocks(TypeBuilder& b) {
  GT::standard_blocks(b);
  b.method("from_bytes_unchecked", as_cfunction(&fastcall<&GT::from_bytes_unchecked_body>),
           METH_FASTCALL | METH_KEYWORDS | METH_STATIC, "from_bytes_unchecked(bytes)\n--\n\n");
  b.slot(Py_tp_repr, as_slot(&self_only<&GT::repr_body>));
  b.slot(Py_nb_inplace_multiply, as_slot(&binary<&GT::inplace_body<&gt_mul_assign>>));
  b.slot(Py_nb_multiply, as_slot(&binary<&GT::binary_body<&gt_mul>>));
}

void ClassDef<SecretKey>::blocks(TypeBuilder& b) {
  using K = KeyMembers;
  // KeyMembers has no str_body, so the fingerprint text is named explicitly as the body for the
  // text slot. The repr slot at the end of this function uses the same one, which keeps the scalar
  // out of both forms.
  add_object_protocol_slots<K, &K::text_body>(b);
  add_wire_members<K>(b);
  // the class's own block
  b.method("sign_g2", as_cfunction(&fastcall<&K::sign_g2_body>), METH_FASTCALL | METH_KEYWORDS,
           "sign_g2($self, msg)\n--\n\n");
  b.method("get_g1", as_cfunction(&noargs<&K::get_g1_body>), METH_NOARGS, "get_g1($self)\n--\n\n");
  b.slot(Py_tp_repr, as_slot(&self_only<&K::text_body>));
}

}  // namespace zarn::py

ZARN_INSTANTIATE_TYPE(bls::PublicKey)
ZARN_INSTANTIATE_TYPE(bls::Signature)
ZARN_INSTANTIATE_TYPE(bls::GTElement)
ZARN_INSTANTIATE_TYPE(bls::SecretKey)

bool add_bls_classes(PyObject* module) {
  using namespace zarn::py;
  // The caller is reached from the interpreter's C code, through which a C++ exception must not
  // travel. Anything thrown is turned into a Python exception and reported as false.
  try {
    // The classes are added in this order and the chain stops at the first failure, leaving that
    // step's error for the caller. Classes already added are not taken out again here.
    if (!add_class<PublicKey>(module).ok() || !add_class<Signature>(module).ok() ||
        !add_class<GTElement>(module).ok() || !add_class<SecretKey>(module).ok())
      return false;
    // AugSchemeMPL has no native value type behind it, so it does not go through add_class. Its
    // type is obtained through the cell and then added to the module by name.
    auto aug = get_or_try_create(Aug::cell, &Aug::create, Aug::name, {});
    if (!aug.ok()) return false;
    return add_to_module(module, Aug::name, reinterpret_cast<PyObject*>(*aug)).ok();
  } catch (...) {
    raise_from_current_exception();
    return false;
  }
}
