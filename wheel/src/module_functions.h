// The spend-building functions: solution generators, singleton fast-forward, Merkle-set roots and generator
// compression. Bodies of METH_FASTCALL | METH_KEYWORDS functions; all run under the interpreter lock.
#pragma once

#include "zarn/binding/ref.h"

namespace zarn::py {

PyObject* solution_generator_body(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* solution_generator_backrefs_body(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* supports_fast_forward_body(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* fast_forward_singleton_body(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* compute_merkle_set_root_body(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* create_compressed_generator_body(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);

}  // namespace zarn::py
