// The protocol core classes beyond Coin, Program and CoinSpend: the generated member set of each record.
#pragma once

#include "coin_spend.h"
#include "bls_types.h"
#include "zarn/binding/streamable_class.h"
#include "zarn/protocol/spend_bundle.h"
#include "zarn/protocol/coin_state.h"
#include "zarn/protocol/classgroup.h"
#include "zarn/protocol/pool_target.h"
#include "zarn/protocol/proof_of_space.h"
#include "zarn/protocol/vdf.h"
#include "zarn/protocol/fee_estimate.h"
#include "zarn/protocol/zarn_protocol.h"

template <>
struct zarn::py::ClassDef<zarn::SpendBundle> : zarn::py::StreamableClass<zarn::SpendBundle> {};
template <>
struct zarn::py::ClassDef<zarn::CoinState> : zarn::py::StreamableClass<zarn::CoinState> {};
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
template <>
struct zarn::py::ClassDef<zarn::ProofOfSpace> : zarn::py::StreamableClass<zarn::ProofOfSpace> {};
template <>
struct zarn::py::ClassDef<zarn::VDFInfo> : zarn::py::StreamableClass<zarn::VDFInfo> {};
template <>
struct zarn::py::ClassDef<zarn::VDFProof> : zarn::py::StreamableClass<zarn::VDFProof> {};
template <>
struct zarn::py::ClassDef<zarn::PoolTarget> : zarn::py::StreamableClass<zarn::PoolTarget> {};
template <>
struct zarn::py::ClassDef<zarn::FeeRate> : zarn::py::StreamableClass<zarn::FeeRate> {};
template <>
struct zarn::py::ClassDef<zarn::FeeEstimate> : zarn::py::StreamableClass<zarn::FeeEstimate> {};
template <>
struct zarn::py::ClassDef<zarn::FeeEstimateGroup> : zarn::py::StreamableClass<zarn::FeeEstimateGroup> {};
template <>
struct zarn::py::ClassDef<zarn::Message> : zarn::py::StreamableClass<zarn::Message> {};
template <>
struct zarn::py::ClassDef<zarn::Handshake> : zarn::py::StreamableClass<zarn::Handshake> {};

// Their type creators and JSON walks are instantiated once, beside add_class (classes_*.cpp).
ZARN_EXTERN_CLASS(SpendBundle)
ZARN_EXTERN_CLASS(CoinState)
ZARN_EXTERN_CLASS(ClassgroupElement)
ZARN_EXTERN_CLASS(ProofOfSpace)
ZARN_EXTERN_CLASS(VDFInfo)
ZARN_EXTERN_CLASS(VDFProof)
ZARN_EXTERN_CLASS(PoolTarget)
ZARN_EXTERN_CLASS(FeeRate)
ZARN_EXTERN_CLASS(FeeEstimate)
ZARN_EXTERN_CLASS(FeeEstimateGroup)
ZARN_EXTERN_CLASS(Message)
ZARN_EXTERN_CLASS(Handshake)
