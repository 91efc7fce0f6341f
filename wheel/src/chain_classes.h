// The chain components: foliage, transactions info, reward-chain and sub-slot records: the generated member set of each record.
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
struct zarn::py::ClassDef<zarn::RewardChainBlock> : zarn::py::StreamableClass<zarn::RewardChainBlock> {};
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
