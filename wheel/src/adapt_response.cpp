#include "adapt_response.h"

#include <string>

#include "veriz/serde.h"
#include "zarn/platform/hex.h"

namespace zarn::py {

// Built directly (not by evaluating Python source), so nothing a program defines in __main__ can change which exception
// is raised or what it carries.
Err<PyFailure> adapt_response(const veriz::Allocator& a, const veriz::EvalErr& err) {
  Ref msg = Ref::steal(PyUnicode_FromStringAndSize(err.message.data(), Py_ssize_t(err.message.size())));
  if (!msg) return failed();
  auto blob = veriz::serialize_node(a, err.node);
  const std::string hex = blob.ok() ? hex_encode(*blob) : std::string();
  Ref hex_text = Ref::steal(PyUnicode_FromStringAndSize(hex.data(), Py_ssize_t(hex.size())));
  if (!hex_text) return failed();
  Ref args = Ref::steal(PyTuple_Pack(2, msg.get(), hex_text.get()));
  if (!args) return failed();
  PyErr_SetObject(PyExc_ValueError, args.get());
  return failed();
}

}  // namespace zarn::py
