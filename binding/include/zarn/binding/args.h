// Argument matching of constructors and methods, with the interpreter's own wording.
//
// Contract: a parser matches the call's positional and keyword arguments to the parameters of an
// ArgSpec and fills out[0..params) with borrowed references (nullptr for a parameter not given,
// which only a parameter past `required` can be). On a mismatch it raises TypeError, named after
// the member as "Class.member()", and returns false:
//   "F takes N positional arguments but M was given" (or "were"); with optional parameters
//   "F takes from R to N positional arguments but M were given";
//   a keyword that is not a str: "'<type>' object cannot be converted to 'PyString'";
//   "F got multiple values for argument 'x'";
//   "F got an unexpected keyword argument 'x'";
//   "F missing K required positional argument(s): 'a', 'b', and 'c'".
// The parsers may throw only std::bad_alloc (the trampolines end the process on it).
// Keywords are taken in the order the call gives them and the first failing one decides.
#pragma once

#include <cstddef>
#include <span>

#include "zarn/binding/ref.h"

namespace zarn::py {

struct ArgSpec {
  const char* class_name;                // nullptr for a function
  const char* member;                    // "__new__", "from_bytes", ...
  std::span<const char* const> params;   // names, in order
  size_t required;                       // the leading `required` parameters must be given
};

// METH_FASTCALL | METH_KEYWORDS: the argument vector, positional count and keyword names.
bool parse_fastcall(const ArgSpec& spec, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                    PyObject** out);

// tp_new and METH_VARARGS | METH_KEYWORDS: an argument tuple and a keyword dict (or nullptr).
bool parse_tuple_dict(const ArgSpec& spec, PyObject* args, PyObject* kwargs, PyObject** out);

// The positional-count error of a member that takes keywords only (replace): "F takes 0 positional
// arguments but M was given".
void raise_positional_count(const ArgSpec& spec, Py_ssize_t given);

}  // namespace zarn::py
