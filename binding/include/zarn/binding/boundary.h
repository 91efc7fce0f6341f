// The interpreter boundary: PanicException and the noexcept trampolines of every member.
//
// Contract: every function CPython calls (methods, getters, slots, the module entry) is one of the
// trampolines below wrapped around a body. A body follows the CPython convention (a new reference,
// or nullptr / -1 with the error set) and may throw: a zarn::Panic (or any other C++ exception)
// becomes PanicException with the panic's text, after a report on standard error; std::bad_alloc
// ends the process, as every allocation failure of the library does. Nothing unwinds into the
// interpreter.
//
// PanicException derives directly from BaseException, so `except Exception` does not catch it. It
// is created once per process on first use.
#pragma once

#include <string_view>

#include "zarn/binding/ref.h"

namespace zarn::py {

// The panic exception type (a borrowed reference, alive for the process); nullptr if it could not
// be created, with the error set.
PyObject* panic_exception_type() noexcept;

// Writes the panic report to standard error and raises PanicException(text).
void raise_panic(std::string_view text) noexcept;

// Called inside a catch block: converts the exception being handled as described above.
void raise_from_current_exception() noexcept;

// Trampolines. `Body` is a function (constant template argument) with the signature CPython
// expects for the member's kind.
template <auto Body>
PyObject* noargs(PyObject* self, PyObject* /*unused*/) noexcept {
  try {
    return Body(self);
  } catch (...) {
    raise_from_current_exception();
    return nullptr;
  }
}

template <auto Body>
PyObject* self_only(PyObject* self) noexcept {
  try {
    return Body(self);
  } catch (...) {
    raise_from_current_exception();
    return nullptr;
  }
}

template <auto Body>
PyObject* fastcall(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  try {
    return Body(self, args, nargs, kwnames);
  } catch (...) {
    raise_from_current_exception();
    return nullptr;
  }
}

template <auto Body>
PyObject* vectorcall(PyObject* callable, PyObject* const* args, size_t nargsf, PyObject* kwnames) noexcept {
  try {
    return Body(callable, args, PyVectorcall_NARGS(nargsf), kwnames);
  } catch (...) {
    raise_from_current_exception();
    return nullptr;
  }
}

template <auto Body>
PyObject* tuple_dict(PyObject* self, PyObject* args, PyObject* kwargs) noexcept {
  try {
    return Body(self, args, kwargs);
  } catch (...) {
    raise_from_current_exception();
    return nullptr;
  }
}

template <auto Body>
PyObject* new_slot(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
  try {
    return Body(type, args, kwargs);
  } catch (...) {
    raise_from_current_exception();
    return nullptr;
  }
}

template <auto Body>
PyObject* richcompare(PyObject* self, PyObject* other, int op) noexcept {
  try {
    return Body(self, other, op);
  } catch (...) {
    raise_from_current_exception();
    return nullptr;
  }
}

template <auto Body>
PyObject* binary(PyObject* left, PyObject* right) noexcept {
  try {
    return Body(left, right);
  } catch (...) {
    raise_from_current_exception();
    return nullptr;
  }
}

template <auto Body>
Py_hash_t hash(PyObject* self) noexcept {
  try {
    return Body(self);
  } catch (...) {
    raise_from_current_exception();
    return -1;
  }
}

template <auto Body>
PyObject* getter(PyObject* self, void* /*closure*/) noexcept {
  try {
    return Body(self);
  } catch (...) {
    raise_from_current_exception();
    return nullptr;
  }
}

// The release slot may not raise: a panic there is written as an unraisable exception.
template <auto Body>
void dealloc(PyObject* self) noexcept {
  try {
    Body(self);
  } catch (...) {
    raise_from_current_exception();
    PyErr_WriteUnraisable(nullptr);
  }
}

// Function pointers of every trampoline shape, as the method table stores them.
template <typename F>
inline PyCFunction as_cfunction(F* f) noexcept {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}
template <typename F>
inline void* as_slot(F* f) noexcept {
  return reinterpret_cast<void*>(f);
}

}  // namespace zarn::py
