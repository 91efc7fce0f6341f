/*
 * Builds Python heap types from a TypeShape and a TypeBuilder, and creates them lazily through a
 * TypeCell. A first request makes the type, computes its class attributes, stores them and then
 * sets attributes_set; later requests return the cached type. Both creation and attribute values
 * can run Python code, so another thread or a nested call may enter between steps. The cell is
 * therefore checked again after each of them.
 */
#include "zarn/binding/class.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace zarn::py {

// Gives a thread a number that stays the same for its lifetime, starting at 1. Relaxed ordering is
// enough because the numbers need to be distinct and order nothing else.
uint64_t current_thread_identity() noexcept {
  static std::atomic<uint64_t> next{1};
  thread_local const uint64_t id = next.fetch_add(1, std::memory_order_relaxed);
  return id;
}

namespace {

PyObject* refuse_construction_body(PyTypeObject*, PyObject*, PyObject*) {
  PyErr_SetString(PyExc_TypeError, kNoConstructor);
  return nullptr;
}

// A copy that lives for the process: the interpreter keeps these tables and names by address.
template <typename E>
E* permanent(const std::vector<E>& items) {
  E* out = new E[items.size() + 1]();
  std::copy(items.begin(), items.end(), out);
  return out;  // the zero-initialized last entry terminates the table
}

const char* permanent_text(const std::string& s) {
  char* out = new char[s.size() + 1];
  std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

}  // namespace

// Returns a new reference to the type, or a failure with a Python error pending. The slot array
// may be local because PyType_FromSpec reads it during the call, while the method and getset
// tables it points to must outlive the type.
PyResult<PyTypeObject*> create_type_object(const TypeShape& shape, const TypeBuilder& members) {
  std::vector<PyType_Slot> slots;
  if (shape.doc[0] != '\0') slots.push_back({Py_tp_doc, const_cast<char*>(shape.doc)});
  slots.push_back({Py_tp_base, &PyBaseObject_Type});
  slots.push_back({Py_tp_dealloc, as_slot(shape.dealloc)});
  bool has_new = false;
  for (const PyType_Slot& s : members.slots()) {
    has_new |= s.slot == Py_tp_new;
    slots.push_back(s);
  }
  if (!members.methods().empty()) slots.push_back({Py_tp_methods, permanent(members.methods())});
  if (!members.getsets().empty()) slots.push_back({Py_tp_getset, permanent(members.getsets())});
  // Without this slot a heap type would inherit object's tp_new, and Python code could create an
  // instance whose C++ part was never constructed.
  if (!has_new) slots.push_back({Py_tp_new, as_slot(&new_slot<&refuse_construction_body>)});
  slots.push_back({0, nullptr});

  PyType_Spec spec{};
  // PyType_FromSpec splits the name at the last dot, so "builtins.Foo" gives `__module__`
  // "builtins" and `__name__` "Foo".
  spec.name = permanent_text(std::string("builtins.") + shape.name);
  spec.basicsize = shape.basic_size;
  spec.itemsize = 0;
  spec.flags = Py_TPFLAGS_DEFAULT | (shape.subclassable ? Py_TPFLAGS_BASETYPE : 0);
  spec.slots = slots.data();
  PyObject* type = PyType_FromSpec(&spec);
  if (!type) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
    return failed();
  }
  return reinterpret_cast<PyTypeObject*>(type);
}

namespace {

void forget_thread(TypeCell& cell, uint64_t id) {
  cell.filling_threads.erase(std::remove(cell.filling_threads.begin(), cell.filling_threads.end(), id),
                             cell.filling_threads.end());
}

}  // namespace

// Returns a borrowed pointer; the cell keeps the reference. On failure a type already made stays
// in the cell with attributes_set false, so a later request reuses it and computes the attributes
// again.
PyResult<PyTypeObject*> get_or_try_create(TypeCell& cell, TypeCreator creator, const char* name,
                                          std::span<const ClassAttr> attributes) {
  // Wraps whatever error is pending as the cause. A failing attribute thus gives a chain of three:
  // the class error, the attribute error and the original one.
  const auto fail = [&]() {
    return raise_with_pending_cause(PyExc_RuntimeError, std::string("An error occurred while initializing class ") + name);
  };
  if (!cell.type) {
    auto made = creator();
    if (!made.ok()) return fail();
    // Creation can run Python code; if another thread stored a type meanwhile, the first one wins.
    if (cell.type) Py_DECREF(reinterpret_cast<PyObject*>(*made));
    else cell.type = *made;
  }
  if (cell.attributes_set) return cell.type;

  const uint64_t me = current_thread_identity();
  // A value function may build an instance of its own class and so ask for this type again.
  // Returning it before its attributes are set breaks what would otherwise be endless recursion.
  if (std::find(cell.filling_threads.begin(), cell.filling_threads.end(), me) != cell.filling_threads.end())
    return cell.type;  // a nested request from one of our own value functions
  cell.filling_threads.push_back(me);

  std::vector<std::pair<const char*, Ref>> values;
  for (const ClassAttr& a : attributes) {
    Ref v = Ref::steal(a.value());
    if (!v) {
      // If the id stayed in the list, this thread's next request would look nested and get the
      // type without its attributes.
      forget_thread(cell, me);
      (void)raise_with_pending_cause(PyExc_RuntimeError, std::string("An error occurred while initializing `") +
                                                             name + "." + a.name + "`");
      return fail();
    }
    values.emplace_back(a.name, std::move(v));
  }
  // Another thread may have finished while the value functions ran. Its attributes stand, and the
  // values computed here are released.
  if (cell.attributes_set) {
    forget_thread(cell, me);
    return cell.type;
  }
  bool stored = true;
  for (auto& [attr, v] : values) {
    if (PyObject_SetAttrString(reinterpret_cast<PyObject*>(cell.type), attr, v.get()) != 0) {
      stored = false;
      break;
    }
  }
  // Drops the ids of other threads too. One still computing finds its id gone, which is harmless
  // to forget_thread, and then checks attributes_set itself.
  cell.filling_threads.clear();
  if (!stored) {
    (void)raise_with_pending_cause(PyExc_RuntimeError,
                                   std::string("An error occurred while initializing `") + name + ".__dict__`");
    return fail();
  }
  cell.attributes_set = true;
  return cell.type;
}

// For callers with no way to report an error. PyErr_PrintEx writes the Python error to stderr and
// clears it before the panic.
PyTypeObject* type_object_or_panic(TypeCell& cell, TypeCreator creator, const char* name,
                                   std::span<const ClassAttr> attributes) {
  auto r = get_or_try_create(cell, creator, name, attributes);
  if (r.ok()) return *r;
  PyErr_PrintEx(0);
  panic(std::string("failed to create type object for ") + name);
}

}  // namespace zarn::py
