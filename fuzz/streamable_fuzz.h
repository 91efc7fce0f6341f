// The record fuzz harness's shared part: the checks run on every type, and the type list, split in
// three groups whose instantiations compile in two translation units (the core group in
// streamable_fuzz.cpp, the chain and wallet groups in streamable_fuzz_classes.cpp). The protocol
// classes' class-level operations are zarn-protocol's (record_ops.h), compiled once for the module
// and the harness.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "example_records.h"
#include "zarn/protocol/record_ops.h"

namespace zarn::fuzz {

inline void check(bool ok) {
  if (!ok) std::abort();
}

inline bool parse_kind(StreamableError::Kind k) {
  using K = StreamableError::Kind;
  switch (k) {
    case K::UnexpectedEndOfBuffer:
    case K::InvalidBoolEncoding:
    case K::InvalidOptionalEncoding:
    case K::InvalidStringEncoding:
    case K::InvalidEnumValue:          // the one-byte enums
    case K::InvalidKespSerialization:  // a program's own checks
    case K::CustomMessage:             // BLS points off the curve or outside the subgroup
      return true;
    default:
      return false;  // InputBufferTooLarge and SequenceTooLarge come from whole-input and write checks only
  }
}

template <typename T>
void exercise(std::span<const uint8_t> in) {
  auto whole = from_bytes<T>(in);
  auto prefix = parse_prefix<T>(in);
  check(whole.ok() == (prefix.ok() && prefix->second == in.size()));
  if (!prefix.ok()) {
    check(parse_kind(prefix.error().kind()));
    check(!whole.ok() && whole.error() == prefix.error());
    return;
  }
  const T& v = prefix->first;
  auto bytes = to_bytes(v);
  check(bytes.ok());
  check(bytes->size() == prefix->second);
  check(std::equal(bytes->begin(), bytes->end(), in.begin()));
  Buffer streamed;  // the appending writer agrees with to_bytes's exact-size one
  check(stream(v, streamed).ok() && streamed == *bytes);
  if (wire::detail::set_wide_copies(false)) {  // and so do the baseline copies, where the wide ones ran
    check(*to_bytes(v) == *bytes);
    wire::detail::set_wide_copies(true);
  }
  check(get_hash(v) == sha256(*bytes));
  check(v == v);
  const T copy = v;
  check(copy == v && python_hash(copy) == python_hash(v));
  const std::string text = to_text(v);
  check(to_text(copy) == text);
  // The text counted, then written to memory of that size, is the appended one.
  const TextCount count = count_text(v);
  check(count.size == text.size() &&
        count.ascii == std::all_of(text.begin(), text.end(), [](char c) { return uint8_t(c) < 0x80; }));
  std::string written(count.size, '\0');
  check(write_text(v, written.data()) == written.data() + written.size() && written == text);
  if (!whole.ok()) check(whole.error() == StreamableError::Kind::InputBufferTooLarge);
}

template <typename... Ts>
struct TypeList {
  static constexpr size_t size = sizeof...(Ts);
  // Runs exercise<T> for the type at `index` (index < size).
  static void run(size_t index, std::span<const uint8_t> in) {
    size_t i = 0;
    (void)((i++ == index ? (exercise<Ts>(in), true) : false) || ...);
  }
};

// The selector order is the seed corpus's: never reorder, only append.
// 0..19: the example records and the core protocol classes.
using CoreTypes = TypeList<
    // 0..4: the example records
    example::TestCoin, example::Kitchen, example::Renamed, example::ToySpend, example::CoinList,
    // 5..: the protocol classes
    Coin, Program, CoinSpend, SpendBundle, CoinState, ProofOfSpace, ClassgroupElement, VDFInfo, VDFProof, PoolTarget,
    FeeRate, FeeEstimate, FeeEstimateGroup, Message, Handshake>;
// 20..43: the chain components, blocks and weight proofs.
using ChainTypes = TypeList<
    RewardChainBlockUnfinished, RewardChainBlock, ChallengeBlockInfo, ChallengeChainSubSlot,
    InfusedChallengeChainSubSlot, RewardChainSubSlot, SubSlotProofs, FoliageTransactionBlock, FoliageBlockData, Foliage,
    TransactionsInfo, EndOfSubSlotBundle, HeaderBlock, UnfinishedBlock, FullBlock, SubEpochSummary, SubSlotData,
    SubEpochChallengeSegment, SubEpochSegments, RequestPuzzleSolution, PuzzleSolutionResponse, RespondPuzzleSolution,
    RejectPuzzleSolution, SendTransaction>;
// 44..71: the wallet protocol messages.
using WalletTypes = TypeList<
    TransactionAck, NewPeakWallet, RequestBlockHeader, RespondBlockHeader, RejectHeaderRequest, RequestRemovals,
    RespondRemovals, RejectRemovalsRequest, RequestAdditions, RespondAdditions, RejectAdditionsRequest,
    RespondBlockHeaders, RejectBlockHeaders, RequestBlockHeaders, RequestHeaderBlocks, RejectHeaderBlocks,
    RespondHeaderBlocks, RegisterForPhUpdates, RespondToPhUpdates, RegisterForCoinUpdates, RespondToCoinUpdates,
    CoinStateUpdate, RequestChildren, RespondChildren, RequestSesInfo, RespondSesInfo, RequestFeeEstimates,
    RespondFeeEstimates>;
inline constexpr size_t kTypeCount = CoreTypes::size + ChainTypes::size + WalletTypes::size;
static_assert(kTypeCount == 72, "5 example records and 67 classes of the module");

// Each runs exercise<T> for the type at `index` of its group (both in streamable_fuzz_classes.cpp).
void run_chain(size_t index, std::span<const uint8_t> in);
void run_wallet(size_t index, std::span<const uint8_t> in);

}  // namespace zarn::fuzz
