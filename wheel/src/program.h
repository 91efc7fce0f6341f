// The Python class Program: the bytes, JSON and object-protocol blocks over a serialized program;
// no constructor, no getters, no doc. Instances carry a borrow counter (basic size 16 + value + 8).
// Included through protocol_core.h, which declares the core group's classes extern.
#pragma once

#include "record_class.h"
#include "zarn/protocol/program.h"

template <>
struct zarn::py::ClassDef<zarn::Program> : zarn::py::StreamableClass<zarn::Program> {
  static constexpr bool borrow_counter = true;
};

// A Program as a field: a Program instance (copied) from Python, "0x" + hex in JSON, read back
// only as exactly one serialization.
template <>
struct zarn::py::PyField<zarn::Program> {
  static PyObject* to_python(const Program& v) { return PyClass<Program>::wrap(Program(v)); }
  static PyResult<Program> from_python(PyObject* o) {
    if (!PyClass<Program>::check(o)) return raise_type_mismatch(o, "Program");
    ZARN_CHECK(PyClass<Program>::check_not_mutably_borrowed(o));
    return PyClass<Program>::value(o);
  }
  static PyObject* to_json(const Program& v) noexcept { return hex_json_text(v.get_bytes()); }
  static PyResult<Program> from_json(PyObject* o) {
    ZARN_TRY(bytes, json_hex_bytes(o, std::nullopt));
    auto p = program_from_bytes_exact(std::move(bytes));
    if (!p.ok()) return raise_value_error(p.error().message());
    return std::move(p).value();
  }
};
