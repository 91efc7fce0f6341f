#include "zarn/binding/buffer.h"

#include <cstring>

#include "zarn/binding/errors.h"

namespace zarn::py {

namespace {

// One unsigned byte per item: "B" or "c" (a char), with or without a byte-order prefix.
bool is_u8_format(const char* f) noexcept {
  if (!f) return true;  // no format means unsigned bytes
  if (*f == '@' || *f == '=' || *f == '<' || *f == '>' || *f == '!') ++f;
  return std::strcmp(f, "B") == 0 || std::strcmp(f, "c") == 0;
}

}  // namespace

PyResult<void> ByteView::acquire_view(PyObject* obj, const char* arg_name) {
  if (PyObject_GetBuffer(obj, &view_, PyBUF_FULL_RO) != 0) {
    if (arg_name) add_argument_name(arg_name);
    return failed();
  }
  held_ = true;
  if (!view_.shape) return raise(PyExc_BufferError, "shape is null");
  if (!view_.strides) return raise(PyExc_BufferError, "strides is null");
  if (view_.itemsize != 1 || !is_u8_format(view_.format))
    return raise(PyExc_BufferError, "buffer contents are not compatible with u8");
  return Ok{};
}

}  // namespace zarn::py
