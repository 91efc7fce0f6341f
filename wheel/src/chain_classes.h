// The chain components (foliage, the reward chain, sub-slots): the generated member set of each
// record, and RewardChainBlock's get_unfinished().
#pragma once

#include "protocol_core.h"
#include "record_class.h"

template <>
struct zarn::py::ClassDef<zarn::RewardChainBlock> : zarn::py::StreamableClass<zarn::RewardChainBlock> {
  // get_unfinished(): a new RewardChainBlockUnfinished of the block's eight shared fields.
  static PyObject* get_unfinished_body(PyObject* self) {
    auto block = PyClass<RewardChainBlock>::self(self);
    if (!block.ok()) return nullptr;
    return PyClass<RewardChainBlockUnfinished>::wrap((*block)->get_unfinished());
  }
  static void class_block(TypeBuilder& b) {
    b.method("get_unfinished", as_cfunction(&noargs<&get_unfinished_body>), METH_NOARGS,
             "get_unfinished($self)\n--\n\n");
  }
};

ZARN_CHAIN_RECORDS(ZARN_EXTERN_CLASS)
