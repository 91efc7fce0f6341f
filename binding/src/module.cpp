/*
 * Adds a value to a Python module and lists its name in the module's `__all__`, creating that list
 * if the module has none.
 */
#include "zarn/binding/module.h"

#include "zarn/binding/errors.h"
#include "zarn/platform/panic.h"

namespace zarn::py {

namespace {

PyResult<Ref> module_all(PyObject* module) {
  Ref all = Ref::steal(PyObject_GetAttrString(module, "__all__"));
  if (!all) {
    // A missing attribute is the one error answered with a new list; others are passed on.
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return failed();
    PyErr_Clear();
    all = Ref::steal(PyList_New(0));
    if (!all || PyObject_SetAttrString(module, "__all__", all.get()) != 0) return failed();
    return all;
  }
  if (!PyList_Check(all.get())) return raise_type_mismatch(all.get(), "PyList");
  return all;
}

}  // namespace

// Does not check for duplicates, so a name added twice is listed twice.
PyResult<void> add_to_module(PyObject* module, const char* name, PyObject* value) {
  ZARN_TRY(all, module_all(module));
  Ref text = Ref::steal(PyUnicode_FromString(name));
  if (!text || PyList_Append(all.get(), text.get()) != 0) panic("could not append __name__ to __all__");
  if (PyObject_SetAttrString(module, name, value) != 0) return failed();
  return Ok{};
}

}  // namespace zarn::py
