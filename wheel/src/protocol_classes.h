// The 62 protocol classes of the module, in the module's order (the order of `__all__`). Each group
// of classes (zarn/protocol/record_groups.h) is instantiated in its own translation unit, which
// defines add_class_<Name> for its classes; the module body calls them through this list.
#pragma once

#include <string_view>

#include "zarn/binding/module.h"
#include "zarn/protocol/record_groups.h"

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

// The group lists and the module's list agree: every class a group adds is in the module's list
// once, and every class of the module's list is in one group's list of added classes (a class in
// none would also fail to link, one in two would be defined twice).
namespace class_lists {
#define ZARN_CLASS_NAME(C) std::string_view(#C),
inline constexpr std::string_view kModule[] = {ZARN_PROTOCOL_CLASSES(ZARN_CLASS_NAME)};
inline constexpr std::string_view kAdded[] = {
    ZARN_CORE_RECORDS(ZARN_CLASS_NAME) ZARN_CHAIN_RECORDS(ZARN_CLASS_NAME) ZARN_BLOCK_RECORDS(ZARN_CLASS_NAME)
            ZARN_WALLET_COIN_RECORDS(ZARN_CLASS_NAME) ZARN_WALLET_SYNC_RECORDS(ZARN_CLASS_NAME)};
inline constexpr std::string_view kNotAdded[] = {ZARN_CORE_FIELD_RECORDS(ZARN_CLASS_NAME)
                                                     ZARN_CORE_NATIVE_RECORDS(ZARN_CLASS_NAME)};
#undef ZARN_CLASS_NAME

template <size_t N>
consteval size_t count(const std::string_view (&names)[N], std::string_view name) {
  size_t n = 0;
  for (std::string_view s : names) n += s == name;
  return n;
}
template <size_t N, size_t M>
consteval bool each_once(const std::string_view (&names)[N], const std::string_view (&in)[M]) {
  for (std::string_view s : names)
    if (count(in, s) != 1) return false;
  return true;
}
template <size_t N, size_t M>
consteval bool none_in(const std::string_view (&names)[N], const std::string_view (&in)[M]) {
  for (std::string_view s : names)
    if (count(in, s) != 0) return false;
  return true;
}
static_assert(each_once(kAdded, kModule), "a class of a group list is missing from the module's list, or is in it twice");
static_assert(each_once(kModule, kAdded), "a class of the module's list is in no group list, or in two");
static_assert(none_in(kNotAdded, kModule), "a class the module does not list is in the module's list");
}  // namespace class_lists

}  // namespace zarn::py
