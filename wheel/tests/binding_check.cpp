// _binding_check: a test-only extension module with records that use every field kind, so the
// Python tests can drive each conversion through a generated class. Never installed.
#include "lazy_node.h"
#include "protocol_core.h"
#include "veriz/serde.h"
#include "zarn/binding/module.h"

namespace zarn::check {

struct Inner {
  uint32_t a = 0;
  Bytes b;
  ZARN_RECORD(Inner, a, b)
};

struct Everything {
  bool flag = false;
  uint8_t small = 0;
  uint16_t port = 0;
  uint32_t height = 0;
  uint64_t cost = 0;
  u128 weight = 0;
  std::string name;
  Bytes memo;
  Bytes32 hash;
  Bytes48 key;
  Bytes100 form;
  std::optional<uint32_t> maybe_height;
  std::optional<Inner> maybe_inner;
  std::vector<Inner> inners;
  std::vector<std::tuple<Bytes32, uint64_t, std::optional<Bytes>>> create_coin;
  std::vector<std::tuple<uint16_t, std::string>> capabilities;
  std::vector<std::vector<uint32_t>> heights;
  ZARN_RECORD(Everything, flag, small, port, height, cost, weight, name, memo, hash, key, form, maybe_height,
              maybe_inner, inners, create_coin, capabilities, heights)
};

// A record whose text form uses another name.
struct Renamed {
  uint8_t x = 0;
  static constexpr std::string_view zarn_text_name = "PyRenamed";
  ZARN_RECORD(Renamed, x)
};

// The same record held on the heap and inline, and a one-byte enum.
struct Holder {
  OptionBox<Inner> boxed;
  std::optional<Inner> plain;
  NodeType kind = NodeType::FullNode;
  ZARN_RECORD(Holder, boxed, plain, kind)
};

}  // namespace zarn::check

// Renamed also carries class attributes: SIZE, and SELF, whose value function asks for the class's
// own type while its attributes are being stored.
template <>
struct zarn::py::ClassDef<zarn::check::Renamed> : zarn::py::StreamableClass<zarn::check::Renamed> {
  static PyObject* size_value() { return PyLong_FromLong(48); }
  static PyObject* self_value() {
    return Py_NewRef(reinterpret_cast<PyObject*>(PyClass<check::Renamed>::type_object()));
  }
  static std::span<const ClassAttr> attributes() {
    static const ClassAttr attrs[] = {{"SIZE", &size_value}, {"SELF", &self_value}};
    return attrs;
  }
};

namespace zarn::py {
namespace {

// panic(text): raises the panic exception from native code, as a failed internal check would.
PyObject* panic_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const char* const params[] = {"text"};
  static const ArgSpec spec{nullptr, "panic", params, 1};
  PyObject* text;
  if (!parse_fastcall(spec, args, nargs, kwnames, &text)) return nullptr;
  auto s = str_utf8(text);
  if (!s.ok()) return nullptr;
  zarn::panic(std::string(*s));
}

// self_check(obj): runs Inner's receiver check on obj (CPython's descriptors refuse a foreign
// receiver before a member runs, so this is the only way to reach it).
PyObject* self_check_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const char* const params[] = {"obj"};
  static const ArgSpec spec{nullptr, "self_check", params, 1};
  PyObject* obj;
  if (!parse_fastcall(spec, args, nargs, kwnames, &obj)) return nullptr;
  if (!PyClass<check::Inner>::self(obj).ok()) return nullptr;
  Py_RETURN_NONE;
}

// add_inner_to(module): the module body's class addition, on any module object.
PyObject* add_inner_to_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const char* const params[] = {"module"};
  static const ArgSpec spec{nullptr, "add_inner_to", params, 1};
  PyObject* module;
  if (!parse_fastcall(spec, args, nargs, kwnames, &module)) return nullptr;
  if (!add_class<check::Inner>(module).ok()) return nullptr;
  Py_RETURN_NONE;
}

// CallbackBuffer: a read-only buffer of fixed bytes whose every buffer request first calls a Python
// function, as a class with __buffer__ does from Python 3.12 on. With it a test runs Python code
// between two buffer requests of one call.
struct CallbackBuffer {
  PyObject_HEAD
  PyObject* callback;
  PyObject* data;  // exact bytes
};

int callback_buffer_get(PyObject* self, Py_buffer* view, int flags) {
  auto* o = reinterpret_cast<CallbackBuffer*>(self);
  Ref called = Ref::steal(PyObject_CallNoArgs(o->callback));
  if (!called) {
    view->obj = nullptr;
    return -1;
  }
  return PyBuffer_FillInfo(view, self, PyBytes_AS_STRING(o->data), PyBytes_GET_SIZE(o->data), 1, flags);
}

void callback_buffer_dealloc(PyObject* self) {
  auto* o = reinterpret_cast<CallbackBuffer*>(self);
  PyTypeObject* type = Py_TYPE(self);
  Py_XDECREF(o->callback);
  Py_XDECREF(o->data);
  type->tp_free(self);
  Py_DECREF(type);
}

PyType_Slot callback_buffer_slots[] = {
    {Py_bf_getbuffer, reinterpret_cast<void*>(&callback_buffer_get)},
    {Py_tp_dealloc, reinterpret_cast<void*>(&callback_buffer_dealloc)},
    {0, nullptr},
};
PyType_Spec callback_buffer_spec = {"_binding_check.CallbackBuffer", sizeof(CallbackBuffer), 0, Py_TPFLAGS_DEFAULT,
                                    callback_buffer_slots};
PyTypeObject* callback_buffer_type = nullptr;  // made by the module's init

// callback_buffer(callback, data): a CallbackBuffer over the bytes `data`.
PyObject* callback_buffer_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const char* const params[] = {"callback", "data"};
  static const ArgSpec spec{nullptr, "callback_buffer", params, 2};
  PyObject* in[2];
  if (!parse_fastcall(spec, args, nargs, kwnames, in)) return nullptr;
  if (!PyCallable_Check(in[0]) || !PyBytes_CheckExact(in[1])) {
    PyErr_SetString(PyExc_TypeError, "callback_buffer() takes a callable and bytes");
    return nullptr;
  }
  PyObject* self = callback_buffer_type->tp_alloc(callback_buffer_type, 0);
  if (!self) return nullptr;
  auto* o = reinterpret_cast<CallbackBuffer*>(self);
  o->callback = Py_NewRef(in[0]);
  o->data = Py_NewRef(in[1]);
  return self;
}

// lazy_node(blob): the LazyNode of a serialized value read into a fresh arena, as
// run_zarn_program hands out its result.
PyObject* lazy_node_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const char* const params[] = {"blob"};
  static const ArgSpec spec{nullptr, "lazy_node", params, 1};
  PyObject* blob;
  if (!parse_fastcall(spec, args, nargs, kwnames, &blob)) return nullptr;
  ByteView view;
  if (!view.acquire(blob, "blob").ok()) return nullptr;
  veriz::Allocator arena;
  auto node = veriz::node_from_bytes(arena, view.bytes());
  if (!node.ok()) {
    (void)raise_value_error(node.error().display());
    return nullptr;
  }
  return lazy_node_to_python(SharedArena::adopt(std::move(arena)), *node);
}

// arena_count(node): how many counts the arena behind a LazyNode made by lazy_node() holds, read
// without the thread check.
PyObject* arena_count_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  static const char* const params[] = {"node"};
  static const ArgSpec spec{nullptr, "arena_count", params, 1};
  PyObject* node;
  if (!parse_fastcall(spec, args, nargs, kwnames, &node)) return nullptr;
  if (!PyClass<LazyNode>::check(node)) {
    (void)raise_type_mismatch(node, "LazyNode");
    return nullptr;
  }
  return PyLong_FromUnsignedLongLong(PyClass<LazyNode>::value(node).arena.use_count());
}

// core_type(name): the type of a protocol record that no module lists (FeeRate, FeeEstimate,
// FeeEstimateGroup, Message, Handshake), created on first use; core_example(name): a value of one
// of them made natively (the worked examples).
PyObject* core_type_or_example(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, bool example) {
  static const char* const params[] = {"name"};
  static const ArgSpec type_spec{nullptr, "core_type", params, 1}, example_spec{nullptr, "core_example", params, 1};
  PyObject* name;
  if (!parse_fastcall(example ? example_spec : type_spec, args, nargs, kwnames, &name)) return nullptr;
  auto s = str_utf8(name);
  if (!s.ok()) return nullptr;
  const auto pick = [&]<typename T>(T&& value) {
    if (example) return PyClass<T>::wrap(std::move(value));
    return Py_NewRef(reinterpret_cast<PyObject*>(PyClass<T>::type_object()));
  };
  const FeeEstimate estimate{std::nullopt, 60, FeeRate{5}};
  if (*s == "FeeRate") return pick(FeeRate{5});
  if (*s == "FeeEstimate") return pick(FeeEstimate(estimate));
  if (*s == "FeeEstimateGroup") return pick(FeeEstimateGroup{std::nullopt, {estimate}});
  if (*s == "Message") return pick(Message{ProtocolMessageTypes::RespondPeers, 5, Bytes{1, 2}});
  if (*s == "Handshake") return pick(Handshake{"net", "1", "2", 8444, NodeType::FullNode, {{1, "1"}}});
  (void)raise_value_error("no such type");
  return nullptr;
}
PyObject* core_type_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return core_type_or_example(args, nargs, kwnames, false);
}
PyObject* core_example_body(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return core_type_or_example(args, nargs, kwnames, true);
}

// lazy_node_type(): the LazyNode type, which no module lists.
PyObject* lazy_node_type_body(PyObject* /*module*/) {
  return Py_NewRef(reinterpret_cast<PyObject*>(PyClass<LazyNode>::type_object()));
}

PyMethodDef functions[] = {
    {"lazy_node", as_cfunction(&fastcall<&lazy_node_body>), METH_FASTCALL | METH_KEYWORDS, "lazy_node(blob)\n--\n\n"},
    {"arena_count", as_cfunction(&fastcall<&arena_count_body>), METH_FASTCALL | METH_KEYWORDS,
     "arena_count(node)\n--\n\n"},
    {"lazy_node_type", as_cfunction(&noargs<&lazy_node_type_body>), METH_NOARGS, "lazy_node_type()\n--\n\n"},
    {"core_type", as_cfunction(&fastcall<&core_type_body>), METH_FASTCALL | METH_KEYWORDS, "core_type(name)\n--\n\n"},
    {"core_example", as_cfunction(&fastcall<&core_example_body>), METH_FASTCALL | METH_KEYWORDS,
     "core_example(name)\n--\n\n"},
    {"add_inner_to", as_cfunction(&fastcall<&add_inner_to_body>), METH_FASTCALL | METH_KEYWORDS,
     "add_inner_to(module)\n--\n\n"},
    {"panic", as_cfunction(&fastcall<&panic_body>), METH_FASTCALL | METH_KEYWORDS, "panic(text)\n--\n\n"},
    {"self_check", as_cfunction(&fastcall<&self_check_body>), METH_FASTCALL | METH_KEYWORDS,
     "self_check(obj)\n--\n\n"},
    {"callback_buffer", as_cfunction(&fastcall<&callback_buffer_body>), METH_FASTCALL | METH_KEYWORDS,
     "callback_buffer(callback, data)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module_def = {PyModuleDef_HEAD_INIT, "_binding_check", "", 0, functions,
                          nullptr, nullptr, nullptr, nullptr};

PyObject* init_body() {
  Ref m = Ref::steal(PyModule_Create(&module_def));
  if (!m) return nullptr;
  if (!add_class<check::Inner>(m.get()).ok() || !add_class<check::Everything>(m.get()).ok() ||
      !add_class<check::Renamed>(m.get()).ok() || !add_class<check::Holder>(m.get()).ok())
    return nullptr;
  if (PyModule_AddObjectRef(m.get(), "PanicException", panic_exception_type()) != 0) return nullptr;
  callback_buffer_type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&callback_buffer_spec));
  if (!callback_buffer_type) return nullptr;
  return m.release();
}

}  // namespace
}  // namespace zarn::py

PyMODINIT_FUNC PyInit__binding_check() {
  try {
    return zarn::py::init_body();
  } catch (...) {
    zarn::py::raise_from_current_exception();
    return nullptr;
  }
}
