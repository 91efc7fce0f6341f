// The block and weight-proof classes: the generated member set of each record, and the computed
// members of HeaderBlock, UnfinishedBlock, FullBlock and SubSlotData.
#pragma once

#include "chain_classes.h"
#include "record_class.h"

namespace zarn::py::block_members {

// Exposes computed values of the block records to Python as getters and no-argument methods. Small
// functions take a const C++ value and return a new Python object; member puts the receiver check
// in front, and get or method adapts the outcome to the slot the interpreter calls. The
// class_block of each ClassDef specialization registers these on a TypeBuilder. Whether a name is
// a getter or a method is part of the Python interface and differs by class: is_transaction_block
// is read as an attribute on HeaderBlock but called on UnfinishedBlock and FullBlock.
inline PyObject* bytes32_object(const Bytes32& b) {
  return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(b.data()), 32);
}

// A getter or method body over the receiver's value: the self check, then `f(value)`.
template <typename T, auto F>
PyObject* member(PyObject* self) {
  // The result wraps a pointer to the C++ value, hence the double dereference below. On a failed
  // check F is not run, and null tells the interpreter that an exception is pending.
  auto v = PyClass<T>::self(self);
  if (!v.ok()) return nullptr;
  return F(**v);
}
// The getter and the no-argument method slot of such a body.
template <typename T, auto F>
inline constexpr auto get = &getter<&member<T, F>>;
// The pointer is to be registered with METH_NOARGS, as the uses below do; other flags would make
// the interpreter pass different arguments.
template <typename T, auto F>
PyCFunction method() {
  return as_cfunction(&noargs<&member<T, F>>);
}

// The members the block classes have in common, over any block value that has them.
template <typename V>
PyObject* prev_header_hash(const V& v) {
  return bytes32_object(v.prev_header_hash());
}
// These templates are compiled only for the types that name them, so UnfinishedBlock, which
// registers no header_hash, height or weight, need not provide them.
template <typename V>
PyObject* header_hash(const V& v) {
  return bytes32_object(v.header_hash());
}
template <typename V>
PyObject* is_transaction_block(const V& v) {
  return PyBool_FromLong(v.is_transaction_block());
}
// The sum is 128 bits wide, beyond what the PyLong_From functions for C integer types take, so it
// has its own conversion; weight does the same.
template <typename V>
PyObject* total_iters(const V& v) {
  return u128_to_python(v.total_iters());
}
template <typename V>
PyObject* height(const V& v) {
  return PyLong_FromUnsignedLong(v.height());
}
template <typename V>
PyObject* weight(const V& v) {
  return u128_to_python(v.weight());
}

}  // namespace zarn::py::block_members

// A specialization must be declared before anything instantiates ClassDef for the same record, so
// code using the Python class of HeaderBlock needs this header first.
template <>
struct zarn::py::ClassDef<zarn::HeaderBlock> : zarn::py::StreamableClass<zarn::HeaderBlock> {
  using V = HeaderBlock;
  static PyObject* log_string(const V& v) {
    // The string stays alive until Python has copied it. The bytes must be UTF-8, otherwise the
    // conversion returns null with a decode error set.
    const std::string s = v.log_string();
    return PyUnicode_FromStringAndSize(s.data(), Py_ssize_t(s.size()));
  }
  static PyObject* first_in_sub_slot(const V& v) { return PyBool_FromLong(v.first_in_sub_slot()); }

  static void class_block(TypeBuilder& b) {
    // prev_hash is the very same getter as prev_header_hash, under a second name.
    b.getter("prev_header_hash", block_members::get<V, &block_members::prev_header_hash<V>>);
    b.getter("prev_hash", block_members::get<V, &block_members::prev_header_hash<V>>);
    b.getter("height", block_members::get<V, &block_members::height<V>>);
    b.getter("weight", block_members::get<V, &block_members::weight<V>>);
    b.getter("header_hash", block_members::get<V, &block_members::header_hash<V>>);
    b.getter("total_iters", block_members::get<V, &block_members::total_iters<V>>);
    b.getter("log_string", block_members::get<V, &log_string>);
    b.getter("is_transaction_block", block_members::get<V, &block_members::is_transaction_block<V>>);
    b.getter("first_in_sub_slot", block_members::get<V, &first_in_sub_slot>);
  }
};
template <>
struct zarn::py::ClassDef<zarn::UnfinishedBlock> : zarn::py::StreamableClass<zarn::UnfinishedBlock> {
  using V = UnfinishedBlock;
  static PyObject* partial_hash(const V& v) { return block_members::bytes32_object(v.partial_hash()); }

  static void class_block(TypeBuilder& b) {
    b.getter("prev_header_hash", block_members::get<V, &block_members::prev_header_hash<V>>);
    b.getter("partial_hash", block_members::get<V, &partial_hash>);
    // The $self marker lets Python's inspect leave out the bound receiver, so the method shows as
    // taking no arguments.
    b.method("is_transaction_block", block_members::method<V, &block_members::is_transaction_block<V>>(), METH_NOARGS,
             "is_transaction_block($self)\n--\n\n");
    b.getter("total_iters", block_members::get<V, &block_members::total_iters<V>>);
  }
};
template <>
struct zarn::py::ClassDef<zarn::FullBlock> : zarn::py::StreamableClass<zarn::FullBlock> {
  using V = FullBlock;
  // A new Python set of new Coin objects; the interpreter failing to build it is a panic.
  static PyObject* get_included_reward_coins(const V& v) {
    // A local vector, so moving coins out of it below does not touch the block.
    std::vector<Coin> coins = v.included_reward_coins();
    Ref set = Ref::steal(PySet_New(nullptr));
    if (!set) panic("failed to create a set");
    for (Coin& c : coins) {
      // The set takes its own reference and this Ref drops ours at the end of each pass. Coins
      // that compare equal in Python collapse into one entry, so the set can be smaller than the
      // vector. The null test must stay ahead of PySet_Add.
      Ref coin = Ref::steal(PyClass<Coin>::wrap(std::move(c)));
      if (!coin || PySet_Add(set.get(), coin.get()) != 0) panic("failed to add a Coin to a set");
    }
    return set.release();
  }
  static PyObject* is_fully_compactified(const V& v) { return PyBool_FromLong(v.is_fully_compactified()); }

  static void class_block(TypeBuilder& b) {
    b.getter("prev_header_hash", block_members::get<V, &block_members::prev_header_hash<V>>);
    b.getter("header_hash", block_members::get<V, &block_members::header_hash<V>>);
    b.method("is_transaction_block", block_members::method<V, &block_members::is_transaction_block<V>>(), METH_NOARGS,
             "is_transaction_block($self)\n--\n\n");
    b.getter("total_iters", block_members::get<V, &block_members::total_iters<V>>);
    b.getter("height", block_members::get<V, &block_members::height<V>>);
    b.getter("weight", block_members::get<V, &block_members::weight<V>>);
    b.method("get_included_reward_coins", block_members::method<V, &get_included_reward_coins>(), METH_NOARGS,
             "get_included_reward_coins($self)\n--\n\n");
    b.method("is_fully_compactified", block_members::method<V, &is_fully_compactified>(), METH_NOARGS,
             "is_fully_compactified($self)\n--\n\n");
  }
};
// Both predicates are methods here, so Python code must call them; the bare attribute is a bound
// method and always true.
template <>
struct zarn::py::ClassDef<zarn::SubSlotData> : zarn::py::StreamableClass<zarn::SubSlotData> {
  using V = SubSlotData;
  static PyObject* is_end_of_slot(const V& v) { return PyBool_FromLong(v.is_end_of_slot()); }
  static PyObject* is_challenge(const V& v) { return PyBool_FromLong(v.is_challenge()); }

  static void class_block(TypeBuilder& b) {
    b.method("is_end_of_slot", block_members::method<V, &is_end_of_slot>(), METH_NOARGS, "is_end_of_slot($self)\n--\n\n");
    b.method("is_challenge", block_members::method<V, &is_challenge>(), METH_NOARGS, "is_challenge($self)\n--\n\n");
  }
};

// Kept below the specializations, so that whatever the macro declares for these records sees them
// and not the primary template.
ZARN_BLOCK_RECORDS(ZARN_EXTERN_CLASS)
