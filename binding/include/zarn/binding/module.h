// Adding names to the module: every addition is listed in the module's `__all__`.
//
// Contract of add_to_module: reads the module's `__all__` (a missing one becomes a new list; one
// that is not a list, a list subclass included as a list, fails with TypeError "'<type>' object
// cannot be converted to 'PyList'"), appends the name (a failure there is the panic "could not
// append __name__ to __all__"), then sets the attribute (the module takes its own reference).
// add_class<T> gets or creates T's type through its one type cell, then adds it under its name;
// a type that cannot be created fails with RuntimeError "An error occurred while initializing
// class <name>".
#pragma once

#include "zarn/binding/class.h"
#include "zarn/binding/ref.h"

namespace zarn::py {

PyResult<void> add_to_module(PyObject* module, const char* name, PyObject* value);

template <typename T>
PyResult<void> add_class(PyObject* module) {
  ZARN_TRY(type, PyClass<T>::get_or_create());
  return add_to_module(module, ClassDef<T>::name, reinterpret_cast<PyObject*>(type));
}

}  // namespace zarn::py
