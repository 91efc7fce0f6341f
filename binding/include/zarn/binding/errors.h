// The binding's error texts and the helpers that raise them.
//
// Every helper sets the interpreter's error indicator and returns the failure value, so a body
// writes `return raise_value_error(text);`. The texts are exact: callers and tests compare them.
#pragma once

#include <string>
#include <string_view>

#include "zarn/binding/ref.h"

namespace zarn::py {

inline constexpr const char* kOutOfRange = "out of range integral type conversion attempted";
inline constexpr const char* kSliceToArray = "could not convert slice to array";
inline constexpr const char* kStrToList = "a str cannot be extracted into a list";
inline constexpr const char* kNoConstructor = "No constructor defined";

// The `__qualname__` of the object's type, or "<failed to extract type name>" when it cannot be
// read or is not a str (the error of reading it is cleared).
std::string type_qualname(PyObject* obj);

// TypeError "'<qualname>' object cannot be converted to '<target>'".
Err<PyFailure> raise_type_mismatch(PyObject* obj, std::string_view target);
Err<PyFailure> raise_value_error(std::string_view text);
Err<PyFailure> raise_overflow();  // OverflowError kOutOfRange
Err<PyFailure> raise(PyObject* exc_type, std::string_view text);

// If the pending error is exactly a TypeError (a subclass does not count), replaces it with
// TypeError "argument '<name>': <str of the first error>" keeping its __cause__; any other error
// stays as it is.
void add_argument_name(const char* name) noexcept;

// Raises `exc_type(text)` with `cause` (the pending error, taken over) as its __cause__.
Err<PyFailure> raise_with_pending_cause(PyObject* exc_type, const std::string& text);

}  // namespace zarn::py
