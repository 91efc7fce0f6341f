/*
 * Matches the arguments of a Python call to the parameters named in an ArgSpec and words the
 * TypeErrors for calls that do not fit. Both entry points fill a caller-owned array `out` with one
 * slot per parameter: positional values go in by index, then keywords by name, then the required
 * slots are checked. A null slot means "not given", which is how duplicates and missing arguments
 * are detected, so the slots must be cleared before anything is placed. The stored pointers are
 * borrowed from the caller's arguments.
 */
#include "zarn/binding/args.h"

#include <cstring>
#include <string>

#include "zarn/binding/errors.h"

namespace zarn::py {

namespace {

std::string member_name(const ArgSpec& spec) {
  std::string f;
  if (spec.class_name) {
    f += spec.class_name;
    f += '.';
  }
  f += spec.member;
  f += "()";
  return f;
}

// Returns false in both cases, so a parser can return the call directly with the TypeError
// pending. With 1 required of 2 parameters and 3 given, the text reads "takes from 1 to 2
// positional arguments but 3 were given".
bool too_many_positional(const ArgSpec& spec, Py_ssize_t given) {
  const std::string f = member_name(spec);
  const char* verb = given == 1 ? "was" : "were";
  if (spec.required == spec.params.size()) {
    PyErr_Format(PyExc_TypeError, "%s takes %zu positional arguments but %zd %s given", f.c_str(),
                 spec.params.size(), given, verb);
  } else {
    PyErr_Format(PyExc_TypeError, "%s takes from %zu to %zu positional arguments but %zd %s given", f.c_str(),
                 spec.required, spec.params.size(), given, verb);
  }
  return false;
}

// Index of the parameter named `name`, or -1.
Py_ssize_t find_param(const ArgSpec& spec, PyObject* name) {
  Py_ssize_t len = 0;
  const char* utf8 = PyUnicode_Check(name) ? PyUnicode_AsUTF8AndSize(name, &len) : nullptr;
  if (!utf8) {
    // A name that cannot be encoded as UTF-8, such as one with a lone surrogate, leaves an
    // encoding error pending. It is dropped so that the caller can report an unexpected keyword
    // instead.
    PyErr_Clear();
    return -1;
  }
  for (size_t i = 0; i < spec.params.size(); ++i) {
    const char* p = spec.params[i];
    // The length is compared first because a Python name may contain a NUL byte, where a plain
    // strcmp would stop early.
    if (std::strlen(p) == size_t(len) && std::memcmp(p, utf8, size_t(len)) == 0) return Py_ssize_t(i);
  }
  return -1;
}

bool place_keyword(const ArgSpec& spec, PyObject* name, PyObject* value, PyObject** out) {
  if (!PyUnicode_Check(name)) {
    (void)raise_type_mismatch(name, "PyString");
    return false;
  }
  const Py_ssize_t i = find_param(spec, name);
  if (i < 0) {
    PyErr_Format(PyExc_TypeError, "%s got an unexpected keyword argument '%U'", member_name(spec).c_str(), name);
    return false;
  }
  // The slot may have been filled by position or by an earlier keyword; either way the second
  // value is refused.
  if (out[i]) {
    PyErr_Format(PyExc_TypeError, "%s got multiple values for argument '%s'", member_name(spec).c_str(),
                 spec.params[size_t(i)]);
    return false;
  }
  out[i] = value;
  return true;
}

// Looks at the first `required` slots, so an optional parameter that was left out stays null in
// `out` and the caller must handle it.
bool check_missing(const ArgSpec& spec, PyObject** out) {
  size_t missing = 0;
  for (size_t i = 0; i < spec.required; ++i)
    if (!out[i]) ++missing;
  if (missing == 0) return true;
  std::string text = member_name(spec) + " missing " + std::to_string(missing) + " required positional " +
                     (missing == 1 ? "argument" : "arguments") + ": ";
  size_t listed = 0;
  for (size_t i = 0; i < spec.required; ++i) {
    if (out[i]) continue;
    if (listed > 0) {
      // Two missing names give "'a' and 'b'"; three give "'a', 'b', and 'c'", with a comma before
      // the "and" as well.
      if (missing >= 3) text += ',';
      text += listed + 1 == missing ? " and " : " ";
    }
    text += '\'';
    text += spec.params[i];
    text += '\'';
    ++listed;
  }
  PyErr_SetString(PyExc_TypeError, text.c_str());
  return false;
}

}  // namespace

void raise_positional_count(const ArgSpec& spec, Py_ssize_t given) { too_many_positional(spec, given); }

// Follows the vectorcall layout: the keyword values sit in `args` right after the `nargs`
// positional ones, in the order of `kwnames`. On false, `out` may be partly filled.
bool parse_fastcall(const ArgSpec& spec, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                    PyObject** out) {
  const size_t n = spec.params.size();
  if (!kwnames && size_t(nargs) == n) [[likely]] {
    // Every parameter given by position: nothing can be missing, duplicated or unknown.
    for (size_t i = 0; i < n; ++i) out[i] = args[i];
    return true;
  }
  for (size_t i = 0; i < n; ++i) out[i] = nullptr;
  {
    if (size_t(nargs) > n) return too_many_positional(spec, nargs);
    for (Py_ssize_t i = 0; i < nargs; ++i) out[i] = args[i];
    if (kwnames) {
      const Py_ssize_t nk = PyTuple_GET_SIZE(kwnames);
      for (Py_ssize_t k = 0; k < nk; ++k)
        if (!place_keyword(spec, PyTuple_GET_ITEM(kwnames, k), args[nargs + k], out)) return false;
    }
    return check_missing(spec, out);
  }
}

// The tuple-and-dict counterpart of parse_fastcall, for slots such as tp_new. Either container may
// be null, which counts as empty.
bool parse_tuple_dict(const ArgSpec& spec, PyObject* args, PyObject* kwargs, PyObject** out) {
  const size_t n = spec.params.size();
  for (size_t i = 0; i < n; ++i) out[i] = nullptr;
  {
    const Py_ssize_t nargs = args ? PyTuple_GET_SIZE(args) : 0;
    if (size_t(nargs) > n) return too_many_positional(spec, nargs);
    for (Py_ssize_t i = 0; i < nargs; ++i) out[i] = PyTuple_GET_ITEM(args, i);
    if (kwargs) {
      Py_ssize_t pos = 0;
      PyObject *key, *value;
      while (PyDict_Next(kwargs, &pos, &key, &value))
        if (!place_keyword(spec, key, value, out)) return false;
    }
    return check_missing(spec, out);
  }
}

}  // namespace zarn::py
