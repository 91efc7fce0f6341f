// Byte-buffer arguments (the `blob` of from_bytes and parse_prefix, buffer arguments of module
// functions).
//
// Contract: acquire() asks the object for a read-only buffer with format, shape and strides
// (PyBUF_FULL_RO). An object without the buffer protocol fails with the interpreter's TypeError,
// named after the argument; a view without shape or strides fails with BufferError "shape is null"
// / "strides is null"; a view whose items are not one-byte unsigned values (item size 1 and format
// "B" or "c", with or without a byte-order prefix, or no format) fails with BufferError "buffer
// contents are not compatible with u8".
// The view is released when the ByteView is destroyed, on every path. Contiguity is the caller's
// check (contiguous()). A null arg_name leaves the TypeError as the interpreter wrote it, without
// the "argument '<name>': " prefix. An exact bytes object is read in place (holding a reference
// instead of a view): it always passes every check above, and asking for its view costs more than
// the parse of a small record.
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
    Py_XDECREF(direct_);
  }

  PyResult<void> acquire(PyObject* obj, const char* arg_name) {
    if (PyBytes_CheckExact(obj)) [[likely]] {
      direct_ = Py_NewRef(obj);
      return Ok{};
    }
    return acquire_view(obj, arg_name);
  }
  bool contiguous() const noexcept { return direct_ || PyBuffer_IsContiguous(&view_, 'C') != 0; }
  std::span<const uint8_t> bytes() const noexcept {
    if (direct_) return {reinterpret_cast<const uint8_t*>(PyBytes_AS_STRING(direct_)), size_t(PyBytes_GET_SIZE(direct_))};
    return {static_cast<const uint8_t*>(view_.buf), size_t(view_.len)};
  }

 private:
  PyResult<void> acquire_view(PyObject* obj, const char* arg_name);

  Py_buffer view_{};
  bool held_ = false;
  PyObject* direct_ = nullptr;  // the exact bytes object read in place, or nullptr
};

}  // namespace zarn::py
