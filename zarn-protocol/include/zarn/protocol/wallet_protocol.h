// The wallet protocol: the requests, responses, rejections and updates a wallet exchanges with a
// full node. Every message is a plain record; none carries a tag of its own, so messages with the
// same field shapes have the same bytes and hashes (the class to read with is known from outside).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "zarn/protocol/coin.h"
#include "zarn/protocol/coin_state.h"
#include "zarn/protocol/fee_estimate.h"
#include "zarn/protocol/header_block.h"
#include "zarn/protocol/program.h"
#include "zarn/protocol/spend_bundle.h"

namespace zarn {

// Identified by coin and height together. RejectPuzzleSolution repeats exactly these two fields,
// so the bytes alone cannot tell a request from its refusal; the message type must.
struct RequestPuzzleSolution {
  Bytes32 coin_name;
  uint32_t height = 0;
  ZARN_RECORD(RequestPuzzleSolution, coin_name, height)
};

// Repeats the coin name and height ahead of the two programs, so a reply can be matched to a
// RequestPuzzleSolution by content.
struct PuzzleSolutionResponse {
  Bytes32 coin_name;
  uint32_t height = 0;
  Program puzzle;
  Program solution;
  ZARN_RECORD(PuzzleSolutionResponse, coin_name, height, puzzle, solution)
};

struct RespondPuzzleSolution {
  PuzzleSolutionResponse response;
  ZARN_RECORD(RespondPuzzleSolution, response)
};

// Echoes the request's two fields and gives no reason for the refusal.
struct RejectPuzzleSolution {
  Bytes32 coin_name;
  uint32_t height = 0;
  ZARN_RECORD(RejectPuzzleSolution, coin_name, height)
};

struct SendTransaction {
  SpendBundle transaction;
  ZARN_RECORD(SendTransaction, transaction)
};

// Nothing in the record ties status to error: either can be set without the other, and an absent
// error differs from an empty text.
struct TransactionAck {
  Bytes32 txid;
  uint8_t status = 0;
  std::optional<std::string> error;
  ZARN_RECORD(TransactionAck, txid, status, error)
};

// The weight is 128 bits wide while both heights are 32, so it must not be narrowed to the type of
// its neighbours.
struct NewPeakWallet {
  Bytes32 header_hash;
  uint32_t height = 0;
  u128 weight = 0;
  uint32_t fork_point_with_previous_peak = 0;
  ZARN_RECORD(NewPeakWallet, header_hash, height, weight, fork_point_with_previous_peak)
};

struct RequestBlockHeader {
  uint32_t height = 0;
  ZARN_RECORD(RequestBlockHeader, height)
};

struct RespondBlockHeader {
  HeaderBlock header_block;
  ZARN_RECORD(RespondBlockHeader, header_block)
};

// One height, the same shape as RequestBlockHeader, so both have the same bytes for the same
// height.
struct RejectHeaderRequest {
  uint32_t height = 0;
  ZARN_RECORD(RejectHeaderRequest, height)
};

// An absent coin_names and a present but empty list are different values and must stay distinct.
// The header hash is required here, whereas RequestAdditions may leave it out.
struct RequestRemovals {
  uint32_t height = 0;
  Bytes32 header_hash;
  std::optional<std::vector<Bytes32>> coin_names;
  ZARN_RECORD(RequestRemovals, height, header_hash, coin_names)
};

// Each name is paired with an optional coin, so a name can be listed without one. The proofs are
// absent or present as a whole; the type does not force them to match coins in number or order, so
// a reader that pairs them has to compare names.
struct RespondRemovals {
  uint32_t height = 0;
  Bytes32 header_hash;
  std::vector<std::tuple<Bytes32, std::optional<Coin>>> coins;
  std::optional<std::vector<std::tuple<Bytes32, Bytes>>> proofs;
  ZARN_RECORD(RespondRemovals, height, header_hash, coins, proofs)
};

struct RejectRemovalsRequest {
  uint32_t height = 0;
  Bytes32 header_hash;
  ZARN_RECORD(RejectRemovalsRequest, height, header_hash)
};

// Both filters are optional: the block may be given by height alone, and an absent puzzle_hashes
// is distinct from an empty list.
struct RequestAdditions {
  uint32_t height = 0;
  std::optional<Bytes32> header_hash;
  std::optional<std::vector<Bytes32>> puzzle_hashes;
  ZARN_RECORD(RequestAdditions, height, header_hash, puzzle_hashes)
};

// Coins are grouped under a 32-byte key, so one key can carry several coins or an empty list. Each
// proof entry holds one required byte string and a second that may be missing, unlike
// RespondRemovals, whose entries hold one.
struct RespondAdditions {
  uint32_t height = 0;
  Bytes32 header_hash;
  std::vector<std::tuple<Bytes32, std::vector<Coin>>> coins;
  std::optional<std::vector<std::tuple<Bytes32, Bytes, std::optional<Bytes>>>> proofs;
  ZARN_RECORD(RespondAdditions, height, header_hash, coins, proofs)
};

// Same shape as RejectRemovalsRequest, so only the message type separates the two refusals.
struct RejectAdditionsRequest {
  uint32_t height = 0;
  Bytes32 header_hash;
  ZARN_RECORD(RejectAdditionsRequest, height, header_hash)
};

// Has the same fields in the same order as RespondHeaderBlocks but its own message code, 88
// against 62. The record does not check that the number of blocks fits the height range.
struct RespondBlockHeaders {
  uint32_t start_height = 0;
  uint32_t end_height = 0;
  std::vector<HeaderBlock> header_blocks;
  ZARN_RECORD(RespondBlockHeaders, start_height, end_height, header_blocks)
};

struct RejectBlockHeaders {
  uint32_t start_height = 0;
  uint32_t end_height = 0;
  ZARN_RECORD(RejectBlockHeaders, start_height, end_height)
};

// The return_filter flag is what sets this apart from RequestHeaderBlocks, so the two requests
// differ in length and cannot be read as each other.
struct RequestBlockHeaders {
  uint32_t start_height = 0;
  uint32_t end_height = 0;
  bool return_filter = false;
  ZARN_RECORD(RequestBlockHeaders, start_height, end_height, return_filter)
};

struct RequestHeaderBlocks {
  uint32_t start_height = 0;
  uint32_t end_height = 0;
  ZARN_RECORD(RequestHeaderBlocks, start_height, end_height)
};

struct RejectHeaderBlocks {
  uint32_t start_height = 0;
  uint32_t end_height = 0;
  ZARN_RECORD(RejectHeaderBlocks, start_height, end_height)
};

struct RespondHeaderBlocks {
  uint32_t start_height = 0;
  uint32_t end_height = 0;
  std::vector<HeaderBlock> header_blocks;
  ZARN_RECORD(RespondHeaderBlocks, start_height, end_height, header_blocks)
};

// Shares its shape with RegisterForCoinUpdates: a list of 32-byte values, then a height. Mixing up
// the two classes would still parse, with puzzle hashes taken for coin ids.
struct RegisterForPhUpdates {
  std::vector<Bytes32> puzzle_hashes;
  uint32_t min_height = 0;
  ZARN_RECORD(RegisterForPhUpdates, puzzle_hashes, min_height)
};

// Repeats the registration's two fields before the states, so the reply shows which registration
// it answers.
struct RespondToPhUpdates {
  std::vector<Bytes32> puzzle_hashes;
  uint32_t min_height = 0;
  std::vector<CoinState> coin_states;
  ZARN_RECORD(RespondToPhUpdates, puzzle_hashes, min_height, coin_states)
};

struct RegisterForCoinUpdates {
  std::vector<Bytes32> coin_ids;
  uint32_t min_height = 0;
  ZARN_RECORD(RegisterForCoinUpdates, coin_ids, min_height)
};

struct RespondToCoinUpdates {
  std::vector<Bytes32> coin_ids;
  uint32_t min_height = 0;
  std::vector<CoinState> coin_states;
  ZARN_RECORD(RespondToCoinUpdates, coin_ids, min_height, coin_states)
};

// Carries no list of registered hashes, unlike the two registration replies; it gives two heights
// and a peak hash with the changed items.
struct CoinStateUpdate {
  uint32_t height = 0;
  uint32_t fork_height = 0;
  Bytes32 peak_hash;
  std::vector<CoinState> items;
  ZARN_RECORD(CoinStateUpdate, height, fork_height, peak_hash, items)
};

struct RequestChildren {
  Bytes32 coin_name;
  ZARN_RECORD(RequestChildren, coin_name)
};

// Holds the states alone, so an empty reply does not say which coin_name it answers.
struct RespondChildren {
  std::vector<CoinState> coin_states;
  ZARN_RECORD(RespondChildren, coin_states)
};

struct RequestSesInfo {
  uint32_t start_height = 0;
  uint32_t end_height = 0;
  ZARN_RECORD(RequestSesInfo, start_height, end_height)
};

// The lengths of the two lists are independent here, so code that pairs them by index must compare
// the sizes first.
struct RespondSesInfo {
  std::vector<Bytes32> reward_chain_hash;
  std::vector<std::vector<uint32_t>> heights;
  ZARN_RECORD(RespondSesInfo, reward_chain_hash, heights)
};

struct RequestFeeEstimates {
  std::vector<uint64_t> time_targets;
  ZARN_RECORD(RequestFeeEstimates, time_targets)
};

struct RespondFeeEstimates {
  FeeEstimateGroup estimates;
  ZARN_RECORD(RespondFeeEstimates, estimates)
};

}  // namespace zarn
