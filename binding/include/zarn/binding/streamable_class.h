// The generated member set of a record class, from its one ZARN_RECORD declaration.
//
// StreamableClass<T> is the default ClassDef<T> of every record. A new plain protocol class (no
// members of its own) is:
//   - its ZARN_RECORD declaration, in a header of zarn-protocol (a new header joins the includes
//     of zarn/protocol/record_ops.h);
//   - its name in one group list of zarn/protocol/record_groups.h, whose header says which classes
//     a group's classes may hold;
//   - where the module adds it, its name in the module's ordered list of classes
//     (wheel/src/protocol_classes.h, the order of `__all__`) and in the expected order of
//     tests/test_module_init.py (PROTOCOL_CLASSES);
//   - its name at the end of the record fuzz harness's last selector range (fuzz/streamable_fuzz.h).
// A class with members of its own also specializes ClassDef (wheel/src/coin.h is an example) in its
// group's header of the module, before that header's ZARN_EXTERN_CLASS line, and is named in
// ZARN_CLASSES_WITH_MEMBERS (wheel/src/record_class.h):
//
//   template <> struct zarn::py::ClassDef<Coin> : zarn::py::StreamableClass<Coin> {
//     static void class_block(TypeBuilder& b);  // the class's own members
//   };
//
// The group list does the rest: zarn-protocol compiles the class's native operations in the
// group's unit; the group's header declares its type creator and JSON walk extern
// (ZARN_EXTERN_CLASS) and the group's unit instantiates them (ZARN_INSTANTIATE_RECORD_CLASS) and
// defines add_class_<Name> (ZARN_DEFINE_ADD_CLASS). A missed step fails the build or the tests:
// protocol_classes.h does not compile when a group's class is missing from the module's list or
// is in it twice; the fuzz harness does not compile when a class of the group lists is in none of
// its ranges or in two; the group's unit does not compile when a specialized ClassDef is not in
// ZARN_CLASSES_WITH_MEMBERS, and a unit that nests such a class without the header defining it
// does not compile either; tests/test_module_init.py fails when a record is declared but in no
// group list, or in two, or when `__all__` differs from its expected order.
//
// The member set, in the documented block order (iteration order):
//   field block      one read-only getter per field, named as the field, in field order
//   object protocol  tp_str (the text form), tp_richcompare (== and != only), tp_hash
//   constructor      tp_new (and the same parser as tp_vectorcall): every field, required
//   replace          replace($self, **kwargs)                          METH_VARARGS|METH_KEYWORDS
//   JSON             from_json_dict(o) (static), to_json_dict($self)
//   bytes            from_bytes(blob), parse_prefix(blob) (static), get_hash, to_bytes,
//                    __bytes__, __deepcopy__($self, memo), __copy__
//   class block      whatever ClassDef<T>::class_block adds
// The class doc is "<Name>(<field>, ...)\n--\n\n", built at compile time.
//
// It also gives PyField<T> for the record, so the class can be a field of another class: Python
// values are instances of the class (copied), JSON values are dicts keyed by field name (interned
// keys, read with o[name], so any mapping works; extra keys are ignored).
#pragma once

// A module that specializes ClassDef for some of its records declares every specialization in one
// header, which defines ZARN_CLASS_DEFS_DECLARED before it includes this one, and builds with
// ZARN_REQUIRE_CLASS_DEFS: no unit of it can then reach the default ClassDef without seeing which
// classes have another.
#if defined(ZARN_REQUIRE_CLASS_DEFS) && !defined(ZARN_CLASS_DEFS_DECLARED)
#error "include the module's record_class.h, which declares every ClassDef it specializes, not this header"
#endif

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "zarn/binding/args.h"
#include "zarn/binding/boundary.h"
#include "zarn/binding/buffer.h"
#include "zarn/binding/class.h"
#include "zarn/binding/convert.h"
#include "zarn/platform/panic.h"
#include "zarn/traits/streamable.h"

namespace zarn::py {

// "<Name>(<a>, <b>)\n--\n\n" for a record, as a NUL-terminated constant.
template <Record T>
consteval size_t class_doc_length() {
  size_t n = T::zarn_name.size() + std::string_view("()\n--\n\n").size();
  const auto names = field_names<T>();
  for (size_t i = 0; i < names.size(); ++i) n += names[i].size() + (i > 0 ? 2 : 0);
  return n;
}
template <Record T>
consteval std::array<char, class_doc_length<T>() + 1> make_class_doc() {
  std::array<char, class_doc_length<T>() + 1> out{};
  size_t k = 0;
  const auto put = [&](std::string_view s) {
    for (char c : s) out[k++] = c;
  };
  put(T::zarn_name);
  put("(");
  const auto names = field_names<T>();
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) put(", ");
    put(names[i]);
  }
  put(")\n--\n\n");
  return out;
}
template <Record T>
inline constexpr auto class_doc = make_class_doc<T>();

template <Record T>
consteval bool has_interior_nul() {
  for (size_t i = 0; i + 1 < class_doc<T>.size(); ++i)
    if (class_doc<T>[i] == '\0') return true;
  return false;
}

// The field names as NUL-terminated texts (they come from string literals).
template <Record T>
inline constexpr auto field_cnames = [] {
  std::array<const char*, field_count<T>> out{};
  const auto names = field_names<T>();
  for (size_t i = 0; i < names.size(); ++i) out[i] = names[i].data();
  return out;
}();

// The interned dict keys of a record's JSON form, made once; nullptr (error set) if they cannot be.
template <Record T>
PyObject* const* json_keys() {
  static PyObject* keys[field_count<T>] = {};
  static bool ready = false;
  if (!ready) {
    for (size_t i = 0; i < field_count<T>; ++i) {
      if (!keys[i]) keys[i] = PyUnicode_InternFromString(field_cnames<T>[i]);
      if (!keys[i]) return nullptr;
    }
    ready = true;
  }
  return keys;
}

// The JSON form of a record. Out of line, so the walk is compiled once, where the class is
// instantiated (ZARN_EXTERN_CLASS), not in every class that nests it. Its members are constrained
// to records, so instantiating the walk of a leaf class (whose PyField has its own JSON form)
// compiles nothing.
template <typename T>
struct JsonWalk {
  static PyObject* to_json(const T& v)
    requires Record<T>;
  static PyResult<T> from_json(PyObject* o)
    requires Record<T>;
};

template <Record T>
struct PyField<T> {
  static PyObject* to_python(const T& v) { return PyClass<T>::wrap(T(v)); }
  static PyResult<T> from_python(PyObject* o) {
    if (!PyClass<T>::check(o)) return raise_type_mismatch(o, ClassDef<T>::name);
    return PyClass<T>::value(o);
  }
  static PyObject* to_json(const T& v) { return JsonWalk<T>::to_json(v); }
  static PyResult<T> from_json(PyObject* o) { return JsonWalk<T>::from_json(o); }
};

template <typename T>
PyObject* JsonWalk<T>::to_json(const T& v)
  requires Record<T>
{
  PyObject* const* keys = json_keys<T>();
  if (!keys) return nullptr;
  Ref dict = Ref::steal(PyDict_New());
  if (!dict) return nullptr;
  size_t i = 0;
  const bool ok = all_fields<T>([&](const auto& f) {
    using F = typename std::decay_t<decltype(f)>::type;
    Ref x = Ref::steal(PyField<F>::to_json(f.get(v)));
    return x && PyDict_SetItem(dict.get(), keys[i++], x.get()) == 0;
  });
  return ok ? dict.release() : nullptr;
}

template <typename T>
PyResult<T> JsonWalk<T>::from_json(PyObject* o)
  requires Record<T>
{
  PyObject* const* keys = json_keys<T>();
  if (!keys) return failed();
  T v{};
  size_t i = 0;
  const bool ok = all_fields<T>([&](const auto& f) {
    using F = typename std::decay_t<decltype(f)>::type;
    Ref item = Ref::steal(PyObject_GetItem(o, keys[i++]));
    if (!item) return false;
    auto r = PyField<F>::from_json(item.get());
    if (!r.ok()) return false;
    f.get(v) = std::move(r).value();
    return true;
  });
  if (!ok) return failed();
  return v;
}

// ZARN_EXTERN_CLASS(C): after the ClassDef of class zarn::C, declares its type creator and its
// JSON walk as instantiated elsewhere; ZARN_INSTANTIATE_CLASS(C) instantiates them, in exactly one
// translation unit of the module. A class that nests C then does not compile C's member set or
// JSON walk again (ZARN_EXTERN_TYPE in class.h, for a class without a JSON walk).
#ifdef ZARN_IMPLICIT_CLASSES
#define ZARN_EXTERN_CLASS(C)
#else
#define ZARN_EXTERN_CLASS(C) \
  ZARN_EXTERN_TYPE(C)        \
  extern template struct zarn::py::JsonWalk<::zarn::C>;
#endif
#define ZARN_INSTANTIATE_CLASS(C) \
  ZARN_INSTANTIATE_TYPE(C)        \
  template struct zarn::py::JsonWalk<::zarn::C>;

// Method docs of the standard blocks.
namespace docs {
inline constexpr const char* from_bytes = "from_bytes(blob)\n--\n\n";
inline constexpr const char* parse_prefix = "parse_prefix(blob)\n--\n\n";
inline constexpr const char* get_hash = "get_hash($self)\n--\n\n";
inline constexpr const char* to_bytes = "to_bytes($self)\n--\n\n";
inline constexpr const char* bytes = "__bytes__($self)\n--\n\n";
inline constexpr const char* deepcopy = "__deepcopy__($self, memo)\n--\n\n";
inline constexpr const char* copy = "__copy__($self)\n--\n\n";
inline constexpr const char* from_json_dict = "from_json_dict(o)\n--\n\n";
inline constexpr const char* to_json_dict = "to_json_dict($self)\n--\n\n";
inline constexpr const char* replace = "replace($self, **kwargs)\n--\n\n";
}  // namespace docs

inline constexpr const char* kBlobParam[] = {"blob"};
inline constexpr const char* kMemoParam[] = {"memo"};
inline constexpr const char* kJsonParam[] = {"o"};

// The `blob` argument of from_bytes or parse_prefix (`prefix`), acquired into `view`; false with the
// error set. A buffer that is not contiguous is a panic.
bool acquire_blob(ByteView& view, const ArgSpec& spec, bool prefix, PyObject* const* args, Py_ssize_t nargs,
                  PyObject* kwnames);
// The (value, bytes used) result of parse_prefix; takes over `value`.
PyObject* parse_prefix_result(PyObject* value, uint32_t used);

// A buffer of the calling thread (one per buffer type), handed out empty and kept from call to
// call, so that writing into it allocates nothing once it has grown; a call that grew it past
// 1 MiB frees it when done. The writers that use it never call back into Python.
template <typename B>
class ThreadScratch {
 public:
  ThreadScratch() noexcept : b_(slot()) { b_.clear(); }
  ThreadScratch(const ThreadScratch&) = delete;
  ThreadScratch& operator=(const ThreadScratch&) = delete;
  ~ThreadScratch() {
    if (b_.capacity() > (size_t(1) << 20)) B().swap(b_);
  }
  B& operator*() noexcept { return b_; }
  B* operator->() noexcept { return &b_; }

 private:
  // Not inlined: inlined, the compiler fetches the thread-local address again before every use
  // of the reference (a call to the TLS resolver per append when writing text).
  [[gnu::noinline]] static B& slot() noexcept {
    thread_local B b;
    return b;
  }
  B& b_;
};

// The object-protocol slots of every streamable class, over the bodies of `M` (its str body may be
// given apart: a class whose text form is not str_body names its own).
template <typename M, auto StrBody = &M::str_body>
void add_object_protocol_slots(TypeBuilder& b) {
  b.slot(Py_tp_str, as_slot(&self_only<StrBody>));
  b.slot(Py_tp_richcompare, as_slot(&richcompare<&M::richcompare_body>));
  b.slot(Py_tp_hash, as_slot(&hash<&M::hash_body>));
}

// The JSON, bytes and copy members of every streamable class, in their fixed order, over the
// bodies of `M`.
template <typename M>
void add_wire_members(TypeBuilder& b) {
  constexpr int kStatic = METH_FASTCALL | METH_KEYWORDS | METH_STATIC;
  b.method("from_json_dict", as_cfunction(&fastcall<&M::from_json_dict_body>), kStatic, docs::from_json_dict);
  b.method("to_json_dict", as_cfunction(&noargs<&M::to_json_dict_body>), METH_NOARGS, docs::to_json_dict);
  b.method("from_bytes", as_cfunction(&fastcall<&M::from_bytes_body>), kStatic, docs::from_bytes);
  b.method("parse_prefix", as_cfunction(&fastcall<&M::parse_prefix_body>), kStatic, docs::parse_prefix);
  b.method("get_hash", as_cfunction(&noargs<&M::get_hash_body>), METH_NOARGS, docs::get_hash);
  b.method("to_bytes", as_cfunction(&noargs<&M::to_bytes_body>), METH_NOARGS, docs::to_bytes);
  b.method("__bytes__", as_cfunction(&noargs<&M::to_bytes_body>), METH_NOARGS, docs::bytes);
  b.method("__deepcopy__", as_cfunction(&fastcall<&M::deepcopy_body>), METH_FASTCALL | METH_KEYWORDS, docs::deepcopy);
  b.method("__copy__", as_cfunction(&noargs<&M::copy_body>), METH_NOARGS, docs::copy);
}

// A class with the streamable member set. For a record (ZARN_RECORD) that is the whole set; for a
// leaf type with its own Streamable<T> and PyField<T> (a serialized program) it is the bytes, JSON
// and object-protocol blocks only: no getters, no constructor, no replace and no doc. T names
// itself with `static constexpr std::string_view zarn_name`.
template <typename T>
struct StreamableClass {
  static constexpr const char* name = T::zarn_name.data();
  static constexpr size_t N = [] {
    if constexpr (Record<T>) return field_count<T>;
    else return size_t(0);
  }();

  static const char* doc() {
    if constexpr (Record<T>) {
      static_assert(!has_interior_nul<T>(), "class doc cannot contain nul bytes");
      return class_doc<T>.data();
    } else {
      return "";
    }
  }

  static void blocks(TypeBuilder& b) {
    if constexpr (Record<T>) add_getters(b, std::make_index_sequence<N>{});
    add_object_protocol_slots<StreamableClass, &str_body>(b);
    if constexpr (Record<T>) {
      // constructor
      b.slot(Py_tp_new, as_slot(&new_slot<&new_body>));
      // replace
      b.method("replace", as_cfunction(&tuple_dict<&replace_body>), METH_VARARGS | METH_KEYWORDS, docs::replace);
    }
    add_wire_members<StreamableClass>(b);
    if constexpr (requires { ClassDef<T>::class_block(b); }) ClassDef<T>::class_block(b);
  }

  // Calls of the type take the vectorcall path (no argument tuple); Cls.__new__ keeps tp_new.
  static void after_create(PyTypeObject* type) {
    if constexpr (Record<T>) type->tp_vectorcall = &vectorcall<&vectorcall_body>;
  }

  using Class = PyClass<T>;

 private:
  template <typename M, auto StrBody>
  friend void add_object_protocol_slots(TypeBuilder& b);
  template <typename M>
  friend void add_wire_members(TypeBuilder& b);

  static const ArgSpec& new_spec() {
    static const ArgSpec spec{name, "__new__", field_cnames<T>, N};
    return spec;
  }
  static ArgSpec one_param(const char* member, const char* const (&param)[1]) { return {name, member, param, 1}; }

  template <size_t... I>
  static void add_getters(TypeBuilder& b, std::index_sequence<I...>) {
    (b.getter(field_cnames<T>[I], &getter<&get_field<I>>), ...);
  }
  template <size_t I>
  static PyObject* get_field(PyObject* self) {
    auto v = Class::self(self);
    if (!v.ok()) return nullptr;
    const auto& f = std::get<I>(record_fields<T>);
    using F = typename std::decay_t<decltype(f)>::type;
    return PyField<F>::to_python(f.get(**v));
  }

  // Converts the matched arguments in field order; a TypeError gets the field's name.
  static PyObject* construct(PyTypeObject* type, PyObject* const* args) {
    T v{};
    size_t i = 0;
    const bool ok = all_fields<T>([&](const auto& f) {
      using F = typename std::decay_t<decltype(f)>::type;
      auto r = PyField<F>::from_python(args[i]);
      if (!r.ok()) {
        add_argument_name(field_cnames<T>[i]);
        return false;
      }
      f.get(v) = std::move(r).value();
      ++i;
      return true;
    });
    if (!ok) return nullptr;
    return Class::alloc(type, std::move(v));
  }
  static PyObject* new_body(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    PyObject* matched[N];
    if (!parse_tuple_dict(new_spec(), args, kwargs, matched)) return nullptr;
    return construct(type, matched);
  }
  static PyObject* vectorcall_body(PyObject* type, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* matched[N];
    if (!parse_fastcall(new_spec(), args, nargs, kwnames, matched)) return nullptr;
    return construct(reinterpret_cast<PyTypeObject*>(type), matched);
  }

  static PyObject* replace_body(PyObject* self, PyObject* args, PyObject* kwargs) {
    auto cur = Class::self(self);
    if (!cur.ok()) return nullptr;
    if (PyTuple_GET_SIZE(args) > 0) {
      static const ArgSpec spec{name, "replace", {}, 0};
      raise_positional_count(spec, PyTuple_GET_SIZE(args));
      return nullptr;
    }
    T v = **cur;
    if (kwargs && kwargs != Py_None) {
      Py_ssize_t pos = 0;
      PyObject *key, *value;
      while (PyDict_Next(kwargs, &pos, &key, &value)) {
        // Only the C API can pass a key that is not a str; it names no field either.
        if (!PyUnicode_Check(key)) {
          Ref text = Ref::steal(PyUnicode_FromFormat("unknown field %S", key));
          if (text) PyErr_SetObject(PyExc_KeyError, text.get());
          return nullptr;
        }
        Py_ssize_t len = 0;
        const char* k = PyUnicode_AsUTF8AndSize(key, &len);
        // A name with no UTF-8 form (a lone surrogate) names no field either.
        if (!k) {
          if (!PyErr_ExceptionMatches(PyExc_UnicodeEncodeError)) return nullptr;
          PyErr_Clear();
        }
        const std::string_view wanted = k ? std::string_view(k, size_t(len)) : std::string_view();
        bool found = false, converted = true;
        if (k) all_fields<T>([&](const auto& f) {
          if (f.name != wanted) return true;
          using F = typename std::decay_t<decltype(f)>::type;
          found = true;
          auto r = PyField<F>::from_python(value);
          if (!r.ok()) converted = false;
          else f.get(v) = std::move(r).value();
          return false;
        });
        if (!found) {
          Ref text = Ref::steal(PyUnicode_FromFormat("unknown field %U", key));
          if (text) PyErr_SetObject(PyExc_KeyError, text.get());
          return nullptr;
        }
        if (!converted) return nullptr;
      }
    }
    return Class::wrap(std::move(v));
  }

  // A value of one fixed size is read and written inline, where its size is a constant; the others
  // through the reader and writers compiled once with their class (record_ops.h).
  static constexpr bool kFixedInline = fixed_wire_size<T>() > 0 && detail::write_is_bounded<T>();

  // A wire-form error as ValueError with its display text.
  static PyObject* value_error(const StreamableError& e) {
    (void)raise_value_error(e.message());
    return nullptr;
  }

  template <bool Prefix>
  static PyObject* parse_buffer(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const ArgSpec spec = one_param(Prefix ? "parse_prefix" : "from_bytes", kBlobParam);
    ByteView view;
    if (!acquire_blob(view, spec, Prefix, args, nargs, kwnames)) return nullptr;
    if constexpr (Prefix) {
      auto r = zarn::parse_prefix<T>(view.bytes());
      if (!r.ok()) return value_error(r.error());
      return parse_prefix_result(Class::wrap(std::move(r->first)), r->second);
    } else {
      auto r = [&] {
        if constexpr (kFixedInline) return detail::from_bytes_inline<T>(view.bytes());
        else return zarn::from_bytes<T>(view.bytes());
      }();
      if (!r.ok()) return value_error(r.error());
      return Class::wrap(std::move(r).value());
    }
  }
  static PyObject* from_bytes_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return parse_buffer<false>(args, nargs, kwnames);
  }
  static PyObject* parse_prefix_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return parse_buffer<true>(args, nargs, kwnames);
  }

  static PyObject* get_hash_body(PyObject* self) {
    auto v = Class::self(self);
    if (!v.ok()) return nullptr;
    const Digest32 d = zarn::get_hash(**v);
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(d.data()), Py_ssize_t(d.size()));
  }
  static PyObject* to_bytes_body(PyObject* self) {
    auto v = Class::self(self);
    if (!v.ok()) return nullptr;
    // Sized first, then written straight into the bytes object. Where the size was a bound, the
    // object is cut in place to what the write took: it is new and unshared, and its memory is
    // freed without its size. A realloc instead can cost a fresh mapping per call (the allocator
    // maps blocks above a threshold it sets from the last one freed, which is the smaller size).
    if constexpr (SizedWritable<T>) {
      uint64_t n = 0;
      bool sized = true;
      if constexpr (kFixedInline) n = fixed_wire_size<T>();
      else sized = wire_size_bound(**v, n) && n <= uint64_t(PY_SSIZE_T_MAX);
      if (sized) {
        PyObject* out = PyBytes_FromStringAndSize(nullptr, Py_ssize_t(n));
        if (!out) return nullptr;
        uint8_t* p = reinterpret_cast<uint8_t*>(PyBytes_AS_STRING(out));
        uint8_t* end;
        if constexpr (kFixedInline) end = Streamable<T>::write(**v, p);
        else end = wire::write_value(**v, p);
        const uint64_t written = wire::check_written_within(end, p, n);
        if (written < n) {
          Py_SET_SIZE(out, Py_ssize_t(written));
          PyBytes_AS_STRING(out)[written] = '\0';
        }
        return out;
      }
    }
    // Writing allocates only the result object.
    ThreadScratch<Buffer> scratch;
    Buffer& buf = *scratch;
    if (buf.capacity() < 256) buf.reserve(256);
    auto r = zarn::stream(**v, buf);
    return r.ok() ? PyBytes_FromStringAndSize(reinterpret_cast<const char*>(buf.data()), Py_ssize_t(buf.size()))
                  : value_error(r.error());
  }
  static PyObject* copy_body(PyObject* self) {
    auto v = Class::self(self);
    if (!v.ok()) return nullptr;
    return Class::wrap(T(**v));
  }
  static PyObject* deepcopy_body(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    auto v = Class::self(self);
    if (!v.ok()) return nullptr;
    static const ArgSpec spec = one_param("__deepcopy__", kMemoParam);
    PyObject* memo;
    if (!parse_fastcall(spec, args, nargs, kwnames, &memo)) return nullptr;
    return Class::wrap(T(**v));
  }
  static PyObject* from_json_dict_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const ArgSpec spec = one_param("from_json_dict", kJsonParam);
    PyObject* o;
    if (!parse_fastcall(spec, args, nargs, kwnames, &o)) return nullptr;
    auto r = PyField<T>::from_json(o);
    if (!r.ok()) return nullptr;
    return Class::wrap(std::move(r).value());
  }
  static PyObject* to_json_dict_body(PyObject* self) {
    auto v = Class::self(self);
    if (!v.ok()) return nullptr;
    return PyField<T>::to_json(**v);
  }
  static PyObject* str_body(PyObject* self) {
    auto v = Class::self(self);
    if (!v.ok()) return nullptr;
    // Sized first, then written straight into the str object, so a large text is written once.
    const TextCount count = count_text(**v);
    if (count.ascii && count.size <= size_t(PY_SSIZE_T_MAX)) {
      PyObject* s = PyUnicode_New(Py_ssize_t(count.size), 127);
      if (!s) return nullptr;
      char* begin = static_cast<char*>(PyUnicode_DATA(s));
      if (size_t(write_text(**v, begin) - begin) != count.size) text_size_mismatch();
      return s;
    }
    // A text beyond ASCII (only from a String field) is made by the walk compiled with the class,
    // then decoded.
    const std::string text = to_text(**v);
    return PyUnicode_FromStringAndSize(text.data(), Py_ssize_t(text.size()));
  }
  static PyObject* richcompare_body(PyObject* self, PyObject* other, int op) {
    if (!Class::check(self) || !Class::check(other) || (op != Py_EQ && op != Py_NE)) Py_RETURN_NOTIMPLEMENTED;
    const bool equal = Streamable<T>::eq(Class::value(self), Class::value(other));
    return PyBool_FromLong((op == Py_EQ) == equal);
  }
  static Py_hash_t hash_body(PyObject* self) {
    auto v = Class::self(self);
    if (!v.ok()) return -1;
    return Py_hash_t(python_hash(**v));  // never -1
  }
};

// Every record's class is the generated member set, unless the class specializes ClassDef to add
// members of its own. Only this default derives from GeneratedClassDef, so a unit that defines a
// class's type can tell which of the two it compiles (has_generated_class_def).
struct GeneratedClassDef {};
template <Record T>
struct ClassDef<T> : StreamableClass<T>, GeneratedClassDef {};
template <typename T>
inline constexpr bool has_generated_class_def = std::is_base_of_v<GeneratedClassDef, ClassDef<T>>;

}  // namespace zarn::py
