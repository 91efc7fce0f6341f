// The core group's classes (zarn/protocol/record_groups.h): the generated member set of each
// record, Coin's and ClassgroupElement's own members, and Program.
#pragma once

#include "record_class.h"  // first: every ClassDef the module specializes is declared before any use

#include "bls_types.h"
#include "coin.h"
#include "program.h"
#include "protocol_classes.h"
#include "zarn/protocol/record_ops.h"

// ClassgroupElement adds three static methods: create(bytes) pads a shorter serialization with zero
// bytes (more than 100 bytes is a panic), get_default_element() and get_size().
template <>
struct zarn::py::ClassDef<zarn::ClassgroupElement> : zarn::py::StreamableClass<zarn::ClassgroupElement> {
  static PyObject* create_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const char* const params[] = {"bytes"};
    static const ArgSpec spec{"ClassgroupElement", "create", params, 1};
    PyObject* arg;
    if (!parse_fastcall(spec, args, nargs, kwnames, &arg)) return nullptr;
    if (!PyBytes_Check(arg)) {
      (void)raise_type_mismatch(arg, "PyBytes");
      add_argument_name("bytes");
      return nullptr;
    }
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(PyBytes_AS_STRING(arg)),
                                         size_t(PyBytes_GET_SIZE(arg)));
    auto v = ClassgroupElement::padded(bytes);
    if (!v) panic("assertion failed: bytes.len() < 100");
    return PyClass<ClassgroupElement>::wrap(std::move(*v));
  }
  static PyObject* get_default_element_body(PyObject*) {
    return PyClass<ClassgroupElement>::wrap(ClassgroupElement::default_element());
  }
  static PyObject* get_size_body(PyObject*) { return PyLong_FromSize_t(ClassgroupElement::kSize); }

  static void class_block(TypeBuilder& b) {
    b.method("create", as_cfunction(&fastcall<&create_body>), METH_FASTCALL | METH_KEYWORDS | METH_STATIC,
             "create(bytes)\n--\n\n");
    b.method("get_default_element", as_cfunction(&noargs<&get_default_element_body>), METH_NOARGS | METH_STATIC,
             "get_default_element()\n--\n\n");
    b.method("get_size", as_cfunction(&noargs<&get_size_body>), METH_NOARGS | METH_STATIC, "get_size()\n--\n\n");
  }
};

ZARN_CORE_RECORDS(ZARN_EXTERN_CLASS)
ZARN_CORE_FIELD_RECORDS(ZARN_EXTERN_CLASS)
