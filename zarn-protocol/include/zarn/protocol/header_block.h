// HeaderBlock: a block without its transactions generator, with the transactions filter instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zarn/protocol/end_of_sub_slot_bundle.h"
#include "zarn/protocol/foliage.h"
#include "zarn/protocol/reward_chain_block.h"

namespace zarn {

struct HeaderBlock {
  std::vector<EndOfSubSlotBundle> finished_sub_slots;
  RewardChainBlock reward_chain_block;
  std::optional<VDFProof> challenge_chain_sp_proof;
  VDFProof challenge_chain_ip_proof;
  std::optional<VDFProof> reward_chain_sp_proof;
  VDFProof reward_chain_ip_proof;
  std::optional<VDFProof> infused_challenge_chain_ip_proof;
  Foliage foliage;
  OptionBox<FoliageTransactionBlock> foliage_transaction_block;
  Bytes transactions_filter;
  OptionBox<TransactionsInfo> transactions_info;
  ZARN_RECORD(HeaderBlock, finished_sub_slots, reward_chain_block, challenge_chain_sp_proof, challenge_chain_ip_proof,
              reward_chain_sp_proof, reward_chain_ip_proof, infused_challenge_chain_ip_proof, foliage,
              foliage_transaction_block, transactions_filter, transactions_info)

  const Bytes32& prev_header_hash() const noexcept { return foliage.prev_block_hash; }
  uint32_t height() const noexcept { return reward_chain_block.height; }
  u128 weight() const noexcept { return reward_chain_block.weight; }
  u128 total_iters() const noexcept { return reward_chain_block.total_iters; }
  // The block header hash: the foliage's content hash, computed afresh on every call.
  Bytes32 header_hash() const noexcept { return foliage.compute_hash(); }
  // The reward-chain block's flag alone (the foliage and the optional records are not read).
  bool is_transaction_block() const noexcept { return reward_chain_block.is_transaction_block; }
  bool first_in_sub_slot() const noexcept { return !finished_sub_slots.empty(); }
  // "block <header hash in hex> sb_height <height> " (note the trailing blank).
  std::string log_string() const;
};

}  // namespace zarn
