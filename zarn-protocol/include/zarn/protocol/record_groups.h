// The protocol classes, by group: one X-macro list per group, X(Name) for each class zarn::Name.
//
// A group is compiled in one translation unit on each side: its native operations in zarn-protocol
// (src/record_ops_<group>.cpp, declared extern by record_ops.h) and its Python classes in the
// module (wheel/src/classes_<group>.cpp). A new class is one name in one of these lists (and, when
// the module lists it, one name in the module's ordered list of classes).
//
// A group's classes hold (as fields) classes of their own group and of the groups listed before
// it, never of a group after it: the core group holds only core classes; the chain components,
// core and chain classes; blocks and weight proofs, any of those; each of the two wallet groups,
// classes of the groups before them and of its own. The module's headers include one another in
// that order, so a unit sees the classes its group may hold and no others.
#pragma once

// clang-format off
// Coins, spends, proofs and the peer messages.
#define ZARN_CORE_RECORDS(X) \
  X(Coin) X(Program) X(CoinSpend) X(SpendBundle) X(CoinState) X(ClassgroupElement) X(ProofOfSpace) X(VDFInfo) \
  X(VDFProof) X(PoolTarget)
// Classes of the core group that the module does not list: their Python types exist for the fields
// that hold them.
#define ZARN_CORE_FIELD_RECORDS(X) \
  X(FeeRate) X(FeeEstimate) X(FeeEstimateGroup)
// Classes of the core group with native operations only: the module does not list them and no field
// holds them, so they have no Python type.
#define ZARN_CORE_NATIVE_RECORDS(X) \
  X(Message) X(Handshake)
// The chain components: foliage and the transactions info of a block, its reward-chain records and
// the sub-slot records.
#define ZARN_CHAIN_RECORDS(X) \
  X(FoliageTransactionBlock) X(FoliageBlockData) X(Foliage) X(TransactionsInfo) X(RewardChainBlockUnfinished) \
  X(RewardChainBlock) X(ChallengeBlockInfo) X(ChallengeChainSubSlot) X(InfusedChallengeChainSubSlot) \
  X(RewardChainSubSlot) X(SubSlotProofs)
// Blocks and weight proofs.
#define ZARN_BLOCK_RECORDS(X) \
  X(EndOfSubSlotBundle) X(HeaderBlock) X(UnfinishedBlock) X(FullBlock) X(SubEpochSummary) X(SubSlotData) \
  X(SubEpochChallengeSegment) X(SubEpochSegments)
// The wallet protocol's messages about coins: puzzle solutions, transactions, peaks, removals,
// additions, sub-epoch summaries and fee estimates.
#define ZARN_WALLET_COIN_RECORDS(X) \
  X(RequestPuzzleSolution) X(PuzzleSolutionResponse) X(RespondPuzzleSolution) X(RejectPuzzleSolution) \
  X(SendTransaction) X(TransactionAck) X(NewPeakWallet) X(RequestBlockHeader) X(RejectHeaderRequest) \
  X(RequestRemovals) X(RespondRemovals) X(RejectRemovalsRequest) X(RequestAdditions) X(RespondAdditions) \
  X(RejectAdditionsRequest) X(RequestSesInfo) X(RespondSesInfo) X(RequestFeeEstimates) X(RespondFeeEstimates)
// The wallet protocol's messages of syncing: those that hold header blocks or coin states, and the
// block-range and subscription messages beside them.
#define ZARN_WALLET_SYNC_RECORDS(X) \
  X(RespondBlockHeader) X(RespondBlockHeaders) X(RejectBlockHeaders) X(RequestBlockHeaders) \
  X(RequestHeaderBlocks) X(RejectHeaderBlocks) X(RespondHeaderBlocks) X(RegisterForPhUpdates) \
  X(RespondToPhUpdates) X(RegisterForCoinUpdates) X(RespondToCoinUpdates) X(CoinStateUpdate) X(RequestChildren) \
  X(RespondChildren)

// Every group.
#define ZARN_PROTOCOL_RECORDS(X) \
  ZARN_CORE_RECORDS(X) ZARN_CORE_FIELD_RECORDS(X) ZARN_CORE_NATIVE_RECORDS(X) ZARN_CHAIN_RECORDS(X) \
  ZARN_BLOCK_RECORDS(X) ZARN_WALLET_COIN_RECORDS(X) ZARN_WALLET_SYNC_RECORDS(X)
// clang-format on
