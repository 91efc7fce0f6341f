// run_block_generator, run_block_generator2 and run_puzzle: the spend rules seen from Python. Bodies of METH_FASTCALL |
// METH_KEYWORDS functions (wrapped in the fastcall trampoline).
#pragma once

#include "zarn/binding/ref.h"

namespace zarn::py {

PyObject* run_block_generator_body(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* run_block_generator2_body(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* run_puzzle_body(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);

}  // namespace zarn::py
