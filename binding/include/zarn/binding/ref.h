// Owned Python references and the failure value of binding code.
//
// Contract: Ref owns one strong reference (or nothing) and releases it when destroyed, so every
// error path releases what it took. Borrowed references are plain PyObject* and are never stored
// in a Ref without Ref::borrow (which adds a reference).
//
// PyResult<T> is the binding's Result: a value, or PyFailure, which means "the interpreter's error
// indicator is set" (errors are raised eagerly where they happen; nothing else is carried).
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <utility>

#include "zarn/platform/result.h"

namespace zarn::py {

struct PyFailure {};
template <typename T>
using PyResult = Result<T, PyFailure>;

// `return failed();` from a function returning PyResult<T>, with the Python error already set.
inline Err<PyFailure> failed() noexcept { return Err(PyFailure{}); }

class Ref {
 public:
  Ref() noexcept = default;
  // Takes over a new reference (nullptr gives an empty Ref).
  static Ref steal(PyObject* o) noexcept { return Ref(o); }
  // Adds a reference to a borrowed object.
  static Ref borrow(PyObject* o) noexcept {
    Py_XINCREF(o);
    return Ref(o);
  }
  Ref(Ref&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  Ref& operator=(Ref&& other) noexcept {
    if (this != &other) {
      Py_XDECREF(p_);
      p_ = other.p_;
      other.p_ = nullptr;
    }
    return *this;
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  ~Ref() { Py_XDECREF(p_); }

  PyObject* get() const noexcept { return p_; }
  // Hands the reference to the caller.
  PyObject* release() noexcept { return std::exchange(p_, nullptr); }
  explicit operator bool() const noexcept { return p_ != nullptr; }

 private:
  explicit Ref(PyObject* o) noexcept : p_(o) {}
  PyObject* p_ = nullptr;
};

// A new reference from the CPython convention (nullptr means an error is set).
inline PyResult<Ref> checked(PyObject* o) noexcept {
  if (!o) return failed();
  return Ref::steal(o);
}

}  // namespace zarn::py
