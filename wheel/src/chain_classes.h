// The chain components: foliage, transactions info, reward-chain and sub-slot records: the generated
// member set of each record, and RewardChainBlock's get_unfinished().
#pragma once

#include "protocol_core.h"
#include "zarn/binding/streamable_class.h"
#include "zarn/protocol/foliage.h"
#include "zarn/protocol/reward_chain_block.h"
#include "zarn/protocol/slots.h"

template <>
struct zarn::py::ClassDef<zarn::FoliageTransactionBlock> : zarn::py::StreamableClass<zarn::FoliageTransactionBlock> {};
template <>
struct zarn::py::ClassDef<zarn::FoliageBlockData> : zarn::py::StreamableClass<zarn::FoliageBlockData> {};
template <>
struct zarn::py::ClassDef<zarn::Foliage> : zarn::py::StreamableClass<zarn::Foliage> {};
template <>
struct zarn::py::ClassDef<zarn::TransactionsInfo> : zarn::py::StreamableClass<zarn::TransactionsInfo> {};
template <>
struct zarn::py::ClassDef<zarn::RewardChainBlockUnfinished> : zarn::py::StreamableClass<zarn::RewardChainBlockUnfinished> {};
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
template <>
struct zarn::py::ClassDef<zarn::ChallengeBlockInfo> : zarn::py::StreamableClass<zarn::ChallengeBlockInfo> {};
template <>
struct zarn::py::ClassDef<zarn::ChallengeChainSubSlot> : zarn::py::StreamableClass<zarn::ChallengeChainSubSlot> {};
template <>
struct zarn::py::ClassDef<zarn::InfusedChallengeChainSubSlot> : zarn::py::StreamableClass<zarn::InfusedChallengeChainSubSlot> {};
template <>
struct zarn::py::ClassDef<zarn::RewardChainSubSlot> : zarn::py::StreamableClass<zarn::RewardChainSubSlot> {};
template <>
struct zarn::py::ClassDef<zarn::SubSlotProofs> : zarn::py::StreamableClass<zarn::SubSlotProofs> {};

// Their type creators and JSON walks are instantiated once, beside add_class (classes_*.cpp).
ZARN_EXTERN_CLASS(FoliageTransactionBlock)
ZARN_EXTERN_CLASS(FoliageBlockData)
ZARN_EXTERN_CLASS(Foliage)
ZARN_EXTERN_CLASS(TransactionsInfo)
ZARN_EXTERN_CLASS(RewardChainBlockUnfinished)
ZARN_EXTERN_CLASS(RewardChainBlock)
ZARN_EXTERN_CLASS(ChallengeBlockInfo)
ZARN_EXTERN_CLASS(ChallengeChainSubSlot)
ZARN_EXTERN_CLASS(InfusedChallengeChainSubSlot)
ZARN_EXTERN_CLASS(RewardChainSubSlot)
ZARN_EXTERN_CLASS(SubSlotProofs)
