// The 62 protocol classes of the module, in the module's order (the order of `__all__`). Each group
// of classes is instantiated in its own translation unit, which defines add_class_<Name> for its
// classes; the module body calls them through this list.
#pragma once

#include "zarn/binding/module.h"

// clang-format off
#define ZARN_PROTOCOL_CLASSES(X) \
  X(Coin) X(PoolTarget) X(ClassgroupElement) X(EndOfSubSlotBundle) X(TransactionsInfo) \
  X(FoliageTransactionBlock) X(FoliageBlockData) X(Foliage) X(ProofOfSpace) X(RewardChainBlockUnfinished) \
  X(RewardChainBlock) X(ChallengeBlockInfo) X(ChallengeChainSubSlot) X(InfusedChallengeChainSubSlot) \
  X(RewardChainSubSlot) X(SubSlotProofs) X(SpendBundle) X(Program) X(CoinSpend) X(VDFInfo) X(VDFProof) \
  X(SubSlotData) X(SubEpochChallengeSegment) X(SubEpochSegments) X(SubEpochSummary) X(UnfinishedBlock) \
  X(RequestPuzzleSolution) X(PuzzleSolutionResponse) X(RespondPuzzleSolution) X(RejectPuzzleSolution) \
  X(SendTransaction) X(TransactionAck) X(NewPeakWallet) X(RequestBlockHeader) X(RespondBlockHeader) \
  X(RejectHeaderRequest) X(RequestRemovals) X(RespondRemovals) X(RejectRemovalsRequest) X(RequestAdditions) \
  X(RespondAdditions) X(RejectAdditionsRequest) X(RespondBlockHeaders) X(RejectBlockHeaders) \
  X(RequestBlockHeaders) X(RequestHeaderBlocks) X(RejectHeaderBlocks) X(RespondHeaderBlocks) X(HeaderBlock) \
  X(CoinState) X(RegisterForPhUpdates) X(RespondToPhUpdates) X(RegisterForCoinUpdates) \
  X(RespondToCoinUpdates) X(CoinStateUpdate) X(RequestChildren) X(RespondChildren) X(RequestSesInfo) \
  X(RespondSesInfo) X(RequestFeeEstimates) X(RespondFeeEstimates) X(FullBlock)
// clang-format on

namespace zarn::py {

#define ZARN_DECLARE_ADD_CLASS(C) PyResult<void> add_class_##C(PyObject* module);
ZARN_PROTOCOL_CLASSES(ZARN_DECLARE_ADD_CLASS)
#undef ZARN_DECLARE_ADD_CLASS

// Defines add_class_<C> in the translation unit that instantiates C's Python type.
#define ZARN_DEFINE_ADD_CLASS(C) \
  PyResult<void> add_class_##C(PyObject* module) { return add_class<::zarn::C>(module); }

}  // namespace zarn::py
