// Argument conversion shared by the module functions, and the scope that lets other threads run.
//
// Every helper converts one named argument; a TypeError gets the "argument '<name>': " prefix, every other error passes
// as it is. Bytes arguments are exact bytes objects (or subclasses), borrowed for the call.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "zarn/binding/convert.h"
#include "zarn/binding/errors.h"
#include "zarn/binding/ref.h"

namespace zarn::py {

template <typename T>
PyResult<T> int_argument(PyObject* o, const char* name) {
  auto r = PyField<T>::from_python(o);
  if (!r.ok()) add_argument_name(name);
  return r;
}

inline PyResult<std::span<const uint8_t>> bytes_argument(PyObject* o, const char* name) {
  if (!PyBytes_Check(o)) {
    raise_type_mismatch(o, "PyBytes");
    add_argument_name(name);
    return failed();
  }
  return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(PyBytes_AS_STRING(o)), size_t(PyBytes_GET_SIZE(o)));
}

// Exactly 32 bytes: another length is ValueError "could not convert slice to array".
inline PyResult<std::span<const uint8_t, 32>> bytes32_argument(PyObject* o, const char* name) {
  ZARN_TRY(b, bytes_argument(o, name));
  if (b.size() != 32) return raise_value_error(kSliceToArray);
  return std::span<const uint8_t, 32>(b.data(), 32);
}

// OSError(text): how reader and writer errors reach Python.
inline Err<PyFailure> raise_os_error(std::string_view text) { return raise(PyExc_OSError, text); }

// Releases the interpreter lock for its scope and takes it back when the scope ends, also when a panic unwinds through
// it. No Python object may be touched inside.
class WithoutInterpreterLock {
 public:
  WithoutInterpreterLock() noexcept : state_(PyEval_SaveThread()) {}
  ~WithoutInterpreterLock() { PyEval_RestoreThread(state_); }
  WithoutInterpreterLock(const WithoutInterpreterLock&) = delete;
  WithoutInterpreterLock& operator=(const WithoutInterpreterLock&) = delete;

 private:
  PyThreadState* state_;
};

}  // namespace zarn::py
