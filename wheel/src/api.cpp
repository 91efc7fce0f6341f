// The module entry PyInit_zarnext and the module body.
//
// The body adds, in this fixed order (it is the order of `__all__`), what the module holds so far:
// functions, constants and classes land in their places as they are built.
#include <atomic>

#include "coin.h"
#include "coin_spend.h"
#include "program.h"
#include "zarn/binding/boundary.h"
#include "zarn/binding/module.h"

namespace zarn::py {
namespace {

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "zarnext",  // m_name
    "",         // m_doc
    0,          // m_size
    nullptr,    // m_methods: every name is added by the body
    nullptr, nullptr, nullptr, nullptr,
};

std::atomic<bool> initialised{false};

PyResult<void> populate_module(PyObject* m) {
  // The 62 protocol classes, in their order (those that exist so far).
  ZARN_CHECK(add_class<Coin>(m));
  ZARN_CHECK(add_class<Program>(m));
  ZARN_CHECK(add_class<CoinSpend>(m));
  return Ok{};
}

PyObject* init_body() {
  Ref m = Ref::steal(PyModule_Create2(&module_def, PYTHON_API_VERSION));
  if (!m) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
    return nullptr;
  }
  if (initialised.exchange(true)) {
    PyErr_SetString(PyExc_ImportError, "zarnext may only be initialized once per interpreter process");
    return nullptr;
  }
  if (!populate_module(m.get()).ok()) return nullptr;
  return m.release();
}

}  // namespace
}  // namespace zarn::py

PyMODINIT_FUNC PyInit_zarnext() {
  try {
    return zarn::py::init_body();
  } catch (...) {
    zarn::py::raise_from_current_exception();
    return nullptr;
  }
}
