// Byte-buffer arguments (the `blob` of from_bytes and parse_prefix, buffer arguments of module
// functions).
//
// Contract: acquire() asks the object for a read-only buffer with format, shape and strides
// (PyBUF_FULL_RO). An object without the buffer protocol fails with the interpreter's TypeError,
// named after the argument; a view without shape or strides fails with BufferError "shape is null"
// / "strides is null"; a view whose items are not one-byte unsigned values (format "B", with or
// without a byte-order prefix) fails with BufferError "buffer contents are not compatible with u8".
// The view is released when the ByteView is destroyed, on every path. Contiguity is the caller's
// check (contiguous()).
#pragma once

#include <cstdint>
#include <span>

#include "zarn/binding/ref.h"

namespace zarn::py {

class ByteView {
 public:
  ByteView() noexcept = default;
  ByteView(const ByteView&) = delete;
  ByteView& operator=(const ByteView&) = delete;
  ~ByteView() {
    if (held_) PyBuffer_Release(&view_);
  }

  PyResult<void> acquire(PyObject* obj, const char* arg_name);
  bool contiguous() const noexcept { return PyBuffer_IsContiguous(&view_, 'C') != 0; }
  std::span<const uint8_t> bytes() const noexcept {
    return {static_cast<const uint8_t*>(view_.buf), size_t(view_.len)};
  }

 private:
  Py_buffer view_{};
  bool held_ = false;
};

}  // namespace zarn::py
