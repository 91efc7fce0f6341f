// The argument and result handling shared by every class's from_bytes and parse_prefix.
#include "zarn/binding/streamable_class.h"

namespace zarn::py {

// `spec` must describe a single required parameter, as there is room for one pointer. False means
// a Python error is pending; a buffer that is not contiguous panics instead.
bool acquire_blob(ByteView& view, const ArgSpec& spec, bool prefix, PyObject* const* args, Py_ssize_t nargs,
                  PyObject* kwnames) {
  PyObject* blob;
  if (!parse_fastcall(spec, args, nargs, kwnames, &blob)) return false;
  if (!view.acquire(blob, "blob").ok()) return false;
  if (!view.contiguous()) {
    panic(prefix ? "parse_prefix() must be called with a contiguous buffer"
                 : "from_bytes() must be called with a contiguous buffer");
  }
  return true;
}

// Takes over the caller's reference to `value`, and a null `value` panics.
PyObject* parse_prefix_result(PyObject* value, uint32_t used) {
  Ref item = Ref::steal(value);
  Ref count = Ref::steal(PyLong_FromUnsignedLong(used));
  Ref tuple = Ref::steal(PyTuple_New(2));
  if (!tuple || !count || !item) panic("failed to build the parse_prefix result");
  // PyTuple_SET_ITEM steals the reference, so release() is needed to avoid a second decref.
  PyTuple_SET_ITEM(tuple.get(), 0, item.release());
  PyTuple_SET_ITEM(tuple.get(), 1, count.release());
  return tuple.release();
}

}  // namespace zarn::py
