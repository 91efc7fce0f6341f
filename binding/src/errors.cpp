/*
 * Creates the Python errors of the binding layer and adds context to pending ones. The raise
 * functions set an error and return a failure value, so a caller can write `return raise(...)`.
 * The two functions that rework a pending error fetch it first, which clears the indicator,
 * because building the new exception calls into Python.
 */
#include "zarn/binding/errors.h"

namespace zarn::py {

// Does not fail: if the name cannot be read, the error is cleared and a fixed text is returned. It
// must not be called with an error pending that is still needed.
std::string type_qualname(PyObject* obj) {
  Ref name = Ref::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(obj)), "__qualname__"));
  if (name && PyUnicode_Check(name.get())) {
    Py_ssize_t n = 0;
    if (const char* s = PyUnicode_AsUTF8AndSize(name.get(), &n)) return std::string(s, size_t(n));
  }
  PyErr_Clear();
  return "<failed to extract type name>";
}

// If `text` is not valid UTF-8, the decoding error is left pending instead, so the failure still
// comes with an exception.
Err<PyFailure> raise(PyObject* exc_type, std::string_view text) {
  Ref msg = Ref::steal(PyUnicode_FromStringAndSize(text.data(), Py_ssize_t(text.size())));
  if (msg) PyErr_SetObject(exc_type, msg.get());
  return failed();
}

Err<PyFailure> raise_type_mismatch(PyObject* obj, std::string_view target) {
  const std::string type = type_qualname(obj);
  std::string text;
  text.reserve(type.size() + target.size() + 40);
  text += '\'';
  text += type;
  text += "' object cannot be converted to '";
  text += target;
  text += "'";
  return raise(PyExc_TypeError, text);
}

Err<PyFailure> raise_value_error(std::string_view text) { return raise(PyExc_ValueError, text); }

Err<PyFailure> raise_overflow() {
  PyErr_SetString(PyExc_OverflowError, kOutOfRange);
  return failed();
}

void add_argument_name(const char* name) noexcept {
  // Matches TypeError itself, not its subclasses, because the exception is rebuilt below as a
  // plain TypeError and a subclass would lose its type.
  if (!PyErr_Occurred() || PyErr_Occurred() != PyExc_TypeError) return;
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  PyErr_NormalizeException(&type, &value, &tb);
  Ref t = Ref::steal(type), v = Ref::steal(value), trace = Ref::steal(tb);
  Ref text = Ref::steal(v ? PyObject_Str(v.get()) : nullptr);
  if (!text) return;  // the error of str() is now pending instead
  Ref renamed = Ref::steal(PyUnicode_FromFormat("argument '%s': %U", name, text.get()));
  if (!renamed) return;
  Ref exc = Ref::steal(PyObject_CallOneArg(PyExc_TypeError, renamed.get()));
  if (!exc) return;
  // The replacement is a new object, so the cause has to be carried over by hand; the traceback is
  // restored with it.
  if (PyObject* cause = PyException_GetCause(v.get())) PyException_SetCause(exc.get(), cause);  // steals
  PyErr_Restore(t.release(), exc.release(), trace.release());
}

// With no error pending it raises the new exception without a cause.
Err<PyFailure> raise_with_pending_cause(PyObject* exc_type, const std::string& text) {
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  PyErr_NormalizeException(&type, &value, &tb);
  Ref t = Ref::steal(type), cause = Ref::steal(value), trace = Ref::steal(tb);
  // PyErr_Fetch returns the traceback separately, and it must be attached to the cause to appear
  // in the chained output.
  if (cause && trace) PyException_SetTraceback(cause.get(), trace.get());
  Ref exc = Ref::steal(PyObject_CallFunction(exc_type, "s#", text.data(), Py_ssize_t(text.size())));
  if (!exc) return failed();
  if (cause) PyException_SetCause(exc.get(), cause.release());
  PyErr_SetObject(exc_type, exc.get());
  return failed();
}

}  // namespace zarn::py
