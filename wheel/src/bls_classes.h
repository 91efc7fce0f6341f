// The BLS classes of the module.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

// Adds G1Element, G2Element, GTElement, PrivateKey and AugSchemeMPL to `module`, in this order,
// each listed in `__all__`. Returns false with the Python error set; classes added before the
// failing one stay added.
bool add_bls_classes(PyObject* module);
