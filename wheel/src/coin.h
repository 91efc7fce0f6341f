// The Python class Coin: the generated member set plus name(), the coin id. Included through
// protocol_core.h, which declares the core group's classes extern.
#pragma once

#include "record_class.h"
#include "zarn/protocol/coin.h"

template <>
struct zarn::py::ClassDef<zarn::Coin> : zarn::py::StreamableClass<zarn::Coin> {
  static PyObject* name_body(PyObject* self) {
    auto coin = PyClass<Coin>::self(self);
    if (!coin.ok()) return nullptr;
    const Bytes32 id = (*coin)->coin_id();
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(id.data()), 32);
  }
  static void class_block(TypeBuilder& b) {
    b.method("name", as_cfunction(&noargs<&name_body>), METH_NOARGS, "name($self)\n--\n\n");
  }
};
