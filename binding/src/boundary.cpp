/*
 * Turns C++ exceptions into pending Python errors so that they do not unwind into the interpreter.
 * A catch-all handler calls raise_from_current_exception, which rethrows to find the kind and
 * passes its text to raise_panic.
 */
#include "zarn/binding/boundary.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include "zarn/platform/panic.h"

namespace zarn::py {

namespace {
constexpr std::string_view kNonTextPanic = "panic with a payload that is not text";
}

// Deriving from BaseException keeps a plain `except Exception` from swallowing a panic. If
// creation fails, the pointer stays null and the next call tries again.
PyObject* panic_exception_type() noexcept {
  // Created under the interpreter lock, once; never released.
  static PyObject* type = nullptr;
  if (!type) {
    type = PyErr_NewExceptionWithDoc("zarnext.PanicException",
                                     "A fatal internal error of the zarnext library.", PyExc_BaseException,
                                     nullptr);
  }
  return type;
}

void raise_panic(std::string_view text) noexcept {
  std::fprintf(stderr, "zarnext panicked: %.*s\n", int(text.size()), text.data());
  PyObject* type = panic_exception_type();
  if (!type) return;
  Ref msg = Ref::steal(PyUnicode_DecodeUTF8(text.data(), Py_ssize_t(text.size()), "replace"));
  if (msg) PyErr_SetObject(type, msg.get());
}

// Must run inside a catch handler, since a bare `throw` with no active exception terminates the
// process. bad_alloc has to be caught ahead of std::exception, its base, or it would become an
// ordinary panic.
void raise_from_current_exception() noexcept {
  try {
    throw;
  } catch (const Panic& p) {
    raise_panic(p.what());
  } catch (const std::bad_alloc&) {
    std::fputs("zarnext: out of memory\n", stderr);
    std::abort();
  } catch (const std::exception& e) {
    raise_panic(e.what());
  } catch (...) {
    raise_panic(kNonTextPanic);
  }
}

}  // namespace zarn::py
