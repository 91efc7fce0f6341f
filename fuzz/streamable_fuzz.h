// The record fuzz harness's shared part: the checks run on every type, and the type list, split in
// three selector ranges whose instantiations compile in two translation units (the first range in
// streamable_fuzz.cpp, the other two in streamable_fuzz_classes.cpp). The protocol classes'
// class-level operations are zarn-protocol's (record_ops.h), compiled once for the module and the
// harness. The build fails unless the ranges hold every class of the group lists
// (ZARN_PROTOCOL_RECORDS) exactly once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <type_traits>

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
  // How many times T is in the list.
  template <typename T>
  static constexpr size_t count = (size_t(std::is_same_v<T, Ts>) + ... + 0);
};

// The selector order is the seed corpus's: never reorder, only append (to the last range).
// 0..19: the example records and the core protocol classes.
using SelectorsFrom0 = TypeList<
    // 0..4: the example records
    example::TestCoin, example::Kitchen, example::Renamed, example::ToySpend, example::CoinList,
    // 5..: the protocol classes
    Coin, Program, CoinSpend, SpendBundle, CoinState, ProofOfSpace, ClassgroupElement, VDFInfo, VDFProof, PoolTarget,
    FeeRate, FeeEstimate, FeeEstimateGroup, Message, Handshake>;
// 20..43: the chain components, blocks and weight proofs, and the first wallet protocol messages.
using SelectorsFrom20 = TypeList<
    RewardChainBlockUnfinished, RewardChainBlock, ChallengeBlockInfo, ChallengeChainSubSlot,
    InfusedChallengeChainSubSlot, RewardChainSubSlot, SubSlotProofs, FoliageTransactionBlock, FoliageBlockData, Foliage,
    TransactionsInfo, EndOfSubSlotBundle, HeaderBlock, UnfinishedBlock, FullBlock, SubEpochSummary, SubSlotData,
    SubEpochChallengeSegment, SubEpochSegments, RequestPuzzleSolution, PuzzleSolutionResponse, RespondPuzzleSolution,
    RejectPuzzleSolution, SendTransaction>;
// 44..: the other wallet protocol messages.
using SelectorsFrom44 = TypeList<
    TransactionAck, NewPeakWallet, RequestBlockHeader, RespondBlockHeader, RejectHeaderRequest, RequestRemovals,
    RespondRemovals, RejectRemovalsRequest, RequestAdditions, RespondAdditions, RejectAdditionsRequest,
    RespondBlockHeaders, RejectBlockHeaders, RequestBlockHeaders, RequestHeaderBlocks, RejectHeaderBlocks,
    RespondHeaderBlocks, RegisterForPhUpdates, RespondToPhUpdates, RegisterForCoinUpdates, RespondToCoinUpdates,
    CoinStateUpdate, RequestChildren, RespondChildren, RequestSesInfo, RespondSesInfo, RequestFeeEstimates,
    RespondFeeEstimates>;
inline constexpr size_t kTypeCount = SelectorsFrom0::size + SelectorsFrom20::size + SelectorsFrom44::size;
static_assert(SelectorsFrom0::size == 20 && SelectorsFrom0::size + SelectorsFrom20::size == 44,
              "a range must start at the selector it is named after");

// Every class of the group lists is fuzzed, once; the ranges hold those and the example records,
// nothing else.
template <typename T>
inline constexpr size_t selector_count = SelectorsFrom0::count<T> + SelectorsFrom20::count<T> + SelectorsFrom44::count<T>;
#define ZARN_FUZZED_ONCE(C) \
  static_assert(selector_count<C> == 1, "zarn::" #C " is in no selector range of the record fuzz harness, or in two");
ZARN_PROTOCOL_RECORDS(ZARN_FUZZED_ONCE)
#undef ZARN_FUZZED_ONCE
inline constexpr size_t kExampleCount = 5;
#define ZARN_ONE(C) +1
static_assert(kTypeCount == kExampleCount ZARN_PROTOCOL_RECORDS(ZARN_ONE),
              "a selector range holds a type other than the example records and the classes of the group lists, or one twice");
#undef ZARN_ONE

// Each runs exercise<T> for the type at `index` of its range (both in streamable_fuzz_classes.cpp).
void run_from_20(size_t index, std::span<const uint8_t> in);
void run_from_44(size_t index, std::span<const uint8_t> in);

}  // namespace zarn::fuzz
