// run_zarn_program, serialized_length, tree_hash and get_puzzle_and_solution_for_coin: serialized programs seen from
// Python. Bodies of METH_FASTCALL | METH_KEYWORDS functions.
//
// run_zarn_program releases the interpreter lock for the machine run, and get_puzzle_and_solution_for_coin for the
// generator run and the coin search; both take it back before any Python object is made or touched.
#pragma once

#include "zarn/binding/ref.h"

namespace zarn::py {

PyObject* run_zarn_program_body(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* serialized_length_body(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* tree_hash_body(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);
PyObject* get_puzzle_and_solution_for_coin_body(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                                PyObject* kwnames);

}  // namespace zarn::py
