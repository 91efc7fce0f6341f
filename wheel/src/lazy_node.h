// The Python class LazyNode: a view of one machine node, bound to the thread that made it.
// Subclassable, no constructor, no doc; getters `pair` and `atom`. Not added to the module: its
// type is made on first use.
#pragma once

#include <string>

#include "zarn/binding/boundary.h"
#include "zarn/binding/class.h"
#include "zarn/platform/panic.h"
#include "zarn/protocol/lazy_node.h"

template <>
struct zarn::py::ClassDef<zarn::LazyNode> {
  static constexpr const char* name = "LazyNode";
  static constexpr bool subclassable = true;
  static constexpr bool owner_thread = true;
  static constexpr const char* unsendable_drop_text =
      "zarn_protocol::lazy_node::LazyNode is unsendbale, but is dropped on another thread!";

  static const char* doc() { return ""; }
  static void blocks(TypeBuilder& b) {
    b.getter("pair", &getter<&pair_body>);
    b.getter("atom", &getter<&atom_body>);
  }

  // The self check, then the thread check: a use from another thread is a panic.
  static PyResult<LazyNode*> receiver(PyObject* self) {
    using Class = PyClass<LazyNode>;
    if (!Class::check(self)) return raise_type_mismatch(self, name);
    if (!Class::on_owner_thread(self)) {
      panic("zarn_protocol::lazy_node::LazyNode is unsendable, but sent to another thread! (owner thread " +
            std::to_string(Class::owner_thread(self)) + ", current thread " +
            std::to_string(current_thread_identity()) + ")");
    }
    return &Class::value(self);
  }
  static PyObject* pair_body(PyObject* self) {
    auto v = receiver(self);
    if (!v.ok()) return nullptr;
    const veriz::NodeView view = (*v)->arena.arena().node_view((*v)->node);
    if (view.is_atom()) Py_RETURN_NONE;
    Ref first = Ref::steal(PyClass<LazyNode>::wrap(LazyNode{(*v)->arena, view.first}));
    Ref rest = Ref::steal(PyClass<LazyNode>::wrap(LazyNode{(*v)->arena, view.rest}));
    PyObject* t = PyTuple_Pack(2, first.get(), rest.get());
    if (!t) panic("failed to build the pair of a LazyNode");
    return t;
  }
  static PyObject* atom_body(PyObject* self) {
    auto v = receiver(self);
    if (!v.ok()) return nullptr;
    const veriz::Allocator& a = (*v)->arena.arena();
    if (!a.node_view((*v)->node).is_atom()) Py_RETURN_NONE;
    const auto bytes = a.atom((*v)->node);
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(bytes.data()), Py_ssize_t(bytes.size()));
  }
};

namespace zarn::py {

// A new LazyNode for `node`, taking over one count of `arena`, owned by the calling thread. Failing
// to create the object is a panic.
inline PyObject* lazy_node_to_python(SharedArena arena, veriz::NodePtr node) {
  return PyClass<LazyNode>::wrap(LazyNode{std::move(arena), node});
}

}  // namespace zarn::py
