// Python classes over native values: one type per class, made on first use.
//
// A Python-visible class T is declared by specializing ClassDef<T>:
//
//   template <> struct ClassDef<Foo> {
//     static constexpr const char* name = "Foo";        // the Python name ("builtins.Foo")
//     static const char* doc();                         // "" for none, else "Foo(a, b)\n--\n\n"
//     static void blocks(TypeBuilder& b);               // getters, methods and slots, in order
//     // optional:
//     static constexpr bool borrow_counter = true;      // an int64 borrow counter after the value
//     static constexpr bool subclassable = true;        // Py_TPFLAGS_BASETYPE
//     static constexpr bool owner_thread = true;        // a creating-thread word after the value;
//     static constexpr const char* unsendable_drop_text; //   reported when released elsewhere
//     static std::span<const ClassAttr> attributes();   // class attributes (SIZE, ...)
//     static void after_create(PyTypeObject*);          // last touches on the new type
//   };
//
// Record classes get all of it from StreamableClass<T> (streamable_class.h). PyClass<T> then gives
// the type (PyClass<T>::type_object(), the same object on every path), the instance layout
// (object header, the value, the optional borrow counter or owner thread: basic size
// 16 + sizeof(T) [+ 8]), the
// self check, wrapping a value into a new instance, and the release slot.
//
// Borrows (classes with a borrow counter): self() takes a shared borrow of the receiver for the
// call (RuntimeError "Already mutably borrowed" while it is held exclusively), self_mut() the
// exclusive borrow of an in-place operator (RuntimeError "Already borrowed" while any borrow is
// held), borrow_argument() a shared borrow of an argument; each is released when its guard goes.
// Number slots (Py_nb_add, Py_nb_inplace_add, ...) are ordinary block slots over the binary
// trampoline.
//
// Types are created with PyType_FromSpec: name "builtins.<name>", base object, Py_TPFLAGS_DEFAULT
// (plus BASETYPE when subclassable), no instance dict, no weak references, no GC. A class whose
// blocks supply no tp_new refuses construction with TypeError "No constructor defined". Types,
// their names and tables live for the process.
#pragma once

#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "zarn/binding/boundary.h"
#include "zarn/binding/errors.h"
#include "zarn/binding/ref.h"
#include "zarn/platform/panic.h"

namespace zarn::py {

template <typename T>
struct ClassDef;

// Whether a type is complete at the point of the test. PyClass<T> asks it of ClassDef<T>: a
// ClassDef that is declared and not defined where the class is used would leave the class with a
// member set other than the one its defining unit compiles.
template <typename T>
concept Defined = requires { sizeof(T); };

// A 64-bit number unique to the calling thread for the life of the process (thread ids of the
// system are reused after a thread ends, these are not).
uint64_t current_thread_identity() noexcept;

// A class attribute: its name and the function that makes its value (a new reference, or nullptr
// with the error set).
struct ClassAttr {
  const char* name;
  PyObject* (*value)();
};

// The members of a type as its blocks hand them over, in iteration order.
class TypeBuilder {
 public:
  void slot(int id, void* fn) { slots_.push_back(PyType_Slot{id, fn}); }
  void method(const char* name, PyCFunction fn, int flags, const char* doc) {
    methods_.push_back(PyMethodDef{name, fn, flags, doc});
  }
  void getter(const char* name, ::getter fn) { getsets_.push_back(PyGetSetDef{name, fn, nullptr, "", nullptr}); }

  const std::vector<PyType_Slot>& slots() const noexcept { return slots_; }
  const std::vector<PyMethodDef>& methods() const noexcept { return methods_; }
  const std::vector<PyGetSetDef>& getsets() const noexcept { return getsets_; }

 private:
  std::vector<PyType_Slot> slots_;
  std::vector<PyMethodDef> methods_;
  std::vector<PyGetSetDef> getsets_;
};

struct TypeShape {
  const char* name;  // Python name, without "builtins."
  const char* doc;   // "" for no doc slot
  int basic_size;
  bool subclassable;
  destructor dealloc;
};

// Builds the slot list (doc, base, dealloc, the block slots, methods, getset, the refusing tp_new
// when none was given) and calls PyType_FromSpec. Returns a new reference.
PyResult<PyTypeObject*> create_type_object(const TypeShape& shape, const TypeBuilder& members);

// The per-class type cell: the first stored type wins; class attributes are stored once.
struct TypeCell {
  PyTypeObject* type = nullptr;
  bool attributes_set = false;
  std::vector<uint64_t> filling_threads;
};
using TypeCreator = PyResult<PyTypeObject*> (*)();

// Gets or creates the type and stores its class attributes. Errors are wrapped in RuntimeError
// "An error occurred while initializing class <name>" (cause attached).
PyResult<PyTypeObject*> get_or_try_create(TypeCell& cell, TypeCreator creator, const char* name,
                                          std::span<const ClassAttr> attributes);
// As get_or_try_create; a failure is printed (PyErr_PrintEx) and becomes the panic
// "failed to create type object for <name>".
PyTypeObject* type_object_or_panic(TypeCell& cell, TypeCreator creator, const char* name,
                                   std::span<const ClassAttr> attributes);

inline bool is_instance(PyObject* o, PyTypeObject* type) noexcept {
  return Py_TYPE(o) == type || PyType_IsSubtype(Py_TYPE(o), type);
}

template <typename T, bool Borrow, bool Owner>
struct Instance {
  PyObject_HEAD T value;
};
template <typename T>
struct Instance<T, true, false> {
  PyObject_HEAD T value;
  int64_t borrow;  // 0 free, n shared borrows, -1 one exclusive borrow
};
template <typename T>
struct Instance<T, false, true> {
  PyObject_HEAD T value;
  uint64_t owner;  // current_thread_identity() of the creating thread
};

template <typename T>
struct PyClass {
  static_assert(Defined<ClassDef<T>>,
                "ClassDef<T> is declared but not defined in this unit: include the header that defines it");
  using Def = ClassDef<T>;
  static constexpr bool kBorrow = [] {
    if constexpr (requires { Def::borrow_counter; }) return Def::borrow_counter;
    else return false;
  }();
  static constexpr bool kSubclassable = [] {
    if constexpr (requires { Def::subclassable; }) return Def::subclassable;
    else return false;
  }();
  static constexpr bool kOwner = [] {
    if constexpr (requires { Def::owner_thread; }) return Def::owner_thread;
    else return false;
  }();
  static_assert(!(kBorrow && kOwner), "no class has both a borrow counter and an owner thread");
  using Object = Instance<T, kBorrow, kOwner>;

  static inline TypeCell cell;

  static std::span<const ClassAttr> attributes() {
    if constexpr (requires { Def::attributes(); }) return Def::attributes();
    else return {};
  }

  // The creator behind the type cell. Defined out of line, so a class's member set is compiled only
  // where the creator is instantiated (see ZARN_EXTERN_TYPE), not in every user of the class.
  static PyResult<PyTypeObject*> create();
  // The module's path: errors are returned, not printed.
  static PyResult<PyTypeObject*> get_or_create() { return get_or_try_create(cell, &create, Def::name, attributes()); }
  // Every other path; a ready cell costs one load and a test.
  static PyTypeObject* type_object() {
    if (cell.attributes_set) [[likely]]
      return cell.type;
    return type_object_or_panic(cell, &create, Def::name, attributes());
  }

  static T& value(PyObject* o) noexcept { return reinterpret_cast<Object*>(o)->value; }
  static bool check(PyObject* o) { return is_instance(o, type_object()); }

  // The receiver of an instance member, valid for the call. For a class with a borrow counter it
  // holds a shared borrow of the object, released when the Receiver goes.
  class Receiver {
   public:
    explicit Receiver(PyObject* o) noexcept : o_(o) {}
    Receiver(Receiver&& other) noexcept : o_(std::exchange(other.o_, nullptr)) {}
    Receiver& operator=(Receiver&&) = delete;
    ~Receiver() {
      if constexpr (kBorrow)
        if (o_) --reinterpret_cast<Object*>(o_)->borrow;
    }
    T& operator*() const noexcept { return value(o_); }
    T* operator->() const noexcept { return &value(o_); }

   private:
    PyObject* o_;
  };

  // The self check of every instance member (TypeError "'<type>' object cannot be converted to
  // '<name>'"), then, for a class with a borrow counter, a shared borrow (RuntimeError "Already
  // mutably borrowed" while the object is exclusively borrowed).
  static PyResult<Receiver> self(PyObject* o) {
    if (!check(o)) return raise_type_mismatch(o, Def::name);
    if constexpr (kBorrow) {
      int64_t& counter = reinterpret_cast<Object*>(o)->borrow;
      if (counter == -1) return raise(PyExc_RuntimeError, "Already mutably borrowed");
      ++counter;
    }
    return Receiver(o);
  }
  // The receiver of an in-place operator, valid for the call: an exclusive borrow of the object
  // (RuntimeError "Already borrowed" while any borrow is held), released when it goes.
  class MutReceiver {
   public:
    explicit MutReceiver(PyObject* o) noexcept : o_(o) {}
    MutReceiver(MutReceiver&& other) noexcept : o_(std::exchange(other.o_, nullptr)) {}
    MutReceiver& operator=(MutReceiver&&) = delete;
    ~MutReceiver() {
      if (o_) reinterpret_cast<Object*>(o_)->borrow = 0;
    }
    T& operator*() const noexcept { return value(o_); }
    T* operator->() const noexcept { return &value(o_); }
    PyObject* object() const noexcept { return o_; }

   private:
    PyObject* o_;
  };
  static PyResult<MutReceiver> self_mut(PyObject* o)
    requires kBorrow
  {
    if (!check(o)) return raise_type_mismatch(o, Def::name);
    int64_t& counter = reinterpret_cast<Object*>(o)->borrow;
    if (counter != 0) return raise(PyExc_RuntimeError, "Already borrowed");
    counter = -1;
    return MutReceiver(o);
  }

  // A shared borrow of an argument of this class, held until the returned Receiver goes: the type
  // test (TypeError "'<type>' object cannot be converted to '<name>'", unnamed) and, for a class
  // with a borrow counter, RuntimeError "Already mutably borrowed". The operators and comparisons
  // discard the error and answer NotImplemented; methods name it after the parameter.
  static PyResult<Receiver> borrow_argument(PyObject* o) { return self(o); }

  // The copy-out test of a borrowed argument: refused only while exclusively borrowed.
  static PyResult<void> check_not_mutably_borrowed(PyObject* o) {
    if constexpr (kBorrow)
      if (reinterpret_cast<Object*>(o)->borrow == -1) return raise(PyExc_RuntimeError, "Already mutably borrowed");
    return Ok{};
  }

  // A new instance of `type` holding `v`; nullptr with the interpreter's error when it cannot be
  // allocated.
  static PyObject* alloc(PyTypeObject* type, T&& v) {
    PyObject* o;
    if (type->tp_alloc == &PyType_GenericAlloc && !PyType_IS_GC(type) &&
        type->tp_basicsize == Py_ssize_t(sizeof(Object))) [[likely]] {
      // What the generic allocator does, less zeroing memory that is written right after.
      o = static_cast<PyObject*>(PyObject_Malloc(size_t(type->tp_basicsize)));
      if (!o) return PyErr_NoMemory();
      PyObject_Init(o, type);
    } else {
      o = type->tp_alloc(type, 0);
    }
    if (!o) return nullptr;
    new (&value(o)) T(std::move(v));
    if constexpr (kBorrow) reinterpret_cast<Object*>(o)->borrow = 0;
    if constexpr (kOwner) reinterpret_cast<Object*>(o)->owner = current_thread_identity();
    return o;
  }
  // A new instance of exactly this class; failing to allocate it is a panic.
  static PyObject* wrap(T&& v) {
    PyObject* o = alloc(type_object(), std::move(v));
    if (!o) panic(std::string("failed to allocate a ") + Def::name + " object");
    return o;
  }

  // Whether the calling thread made the object (always true without an owner thread).
  static bool on_owner_thread(PyObject* o) noexcept {
    if constexpr (kOwner) return reinterpret_cast<Object*>(o)->owner == current_thread_identity();
    else return true;
  }
  static uint64_t owner_thread(PyObject* o) noexcept {
    if constexpr (kOwner) return reinterpret_cast<Object*>(o)->owner;
    else return 0;
  }

  // The release slot: the value, then the memory, then the instance's reference to its type. A
  // value with an owner thread that is released on another thread is reported as unraisable
  // (Def::unsendable_drop_text) and then released all the same: every release runs under the
  // interpreter lock, so the value's plain counts cannot race with its owner thread.
  static void release(PyObject* o) {
    PyTypeObject* type = Py_TYPE(o);
    if constexpr (kOwner) {
      if (!on_owner_thread(o)) {
        PyObject *t, *v, *tb;
        PyErr_Fetch(&t, &v, &tb);  // a release may run while another error is pending
        PyErr_SetString(PyExc_RuntimeError, Def::unsendable_drop_text);
        PyErr_WriteUnraisable(nullptr);
        PyErr_Restore(t, v, tb);
      }
    }
    value(o).~T();
    type->tp_free(o);
    Py_DECREF(type);
  }
};

template <typename T>
PyResult<PyTypeObject*> PyClass<T>::create() {
  TypeBuilder b;
  Def::blocks(b);
  const TypeShape shape{Def::name, Def::doc(), int(sizeof(Object)), kSubclassable, &dealloc<&release>};
  ZARN_TRY(type, create_type_object(shape, b));
  if constexpr (requires { Def::after_create(type); }) Def::after_create(type);
  return type;
}

}  // namespace zarn::py

// ZARN_EXTERN_TYPE(C): after the ClassDef of class zarn::C, declares its type creator as
// instantiated elsewhere; ZARN_INSTANTIATE_TYPE(C) instantiates it, in exactly one translation
// unit. A unit that uses C then does not compile C's member set again. A target that compiles
// everything itself defines ZARN_IMPLICIT_CLASSES.
#ifdef ZARN_IMPLICIT_CLASSES
#define ZARN_EXTERN_TYPE(C)
#else
#define ZARN_EXTERN_TYPE(C) extern template ::zarn::py::PyResult<PyTypeObject*> zarn::py::PyClass<::zarn::C>::create();
#endif
#define ZARN_INSTANTIATE_TYPE(C) template ::zarn::py::PyResult<PyTypeObject*> zarn::py::PyClass<::zarn::C>::create();
