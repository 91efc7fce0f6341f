// FullBlock: a block with everything, its transactions generator included.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "zarn/protocol/end_of_sub_slot_bundle.h"
#include "zarn/protocol/foliage.h"
#include "zarn/protocol/program.h"
#include "zarn/protocol/reward_chain_block.h"

namespace zarn {

struct FullBlock {
  std::vector<EndOfSubSlotBundle> finished_sub_slots;
  RewardChainBlock reward_chain_block;
  std::optional<VDFProof> challenge_chain_sp_proof;
  VDFProof challenge_chain_ip_proof;
  std::optional<VDFProof> reward_chain_sp_proof;
  VDFProof reward_chain_ip_proof;
  std::optional<VDFProof> infused_challenge_chain_ip_proof;
  Foliage foliage;
  OptionBox<FoliageTransactionBlock> foliage_transaction_block;
  OptionBox<TransactionsInfo> transactions_info;
  std::optional<Program> transactions_generator;
  std::vector<uint32_t> transactions_generator_ref_list;
  ZARN_RECORD(FullBlock, finished_sub_slots, reward_chain_block, challenge_chain_sp_proof, challenge_chain_ip_proof,
              reward_chain_sp_proof, reward_chain_ip_proof, infused_challenge_chain_ip_proof, foliage,
              foliage_transaction_block, transactions_info, transactions_generator, transactions_generator_ref_list)

  const Bytes32& prev_header_hash() const noexcept { return foliage.prev_block_hash; }
  // The block header hash: the foliage's content hash, computed afresh on every call.
  Bytes32 header_hash() const noexcept { return foliage.compute_hash(); }
  uint32_t height() const noexcept { return reward_chain_block.height; }
  u128 weight() const noexcept { return reward_chain_block.weight; }
  u128 total_iters() const noexcept { return reward_chain_block.total_iters; }
  // Whether the foliage names a transaction block. Neither the reward-chain block's flag nor the
  // presence of the optional records is read.
  bool is_transaction_block() const noexcept { return foliage.foliage_transaction_block_hash.has_value(); }
  // The reward claims of transactions_info without repeats, in no particular order; empty when
  // transactions_info is absent. Duplicates are dropped through a hash set with random keys.
  std::vector<Coin> included_reward_coins() const;
  // Whether every challenge-chain proof the block carries is compact (witness type 0, normalized
  // to identity): each finished sub-slot's challenge-chain slot proof and infused-challenge-chain
  // slot proof (when present), then challenge_chain_sp_proof (when present), then
  // challenge_chain_ip_proof. The reward-chain proofs and infused_challenge_chain_ip_proof are not
  // looked at.
  bool is_fully_compactified() const noexcept;
};

// A compact VDF proof: witness type 0 and normalized to identity.
inline bool is_compact_proof(const VDFProof& p) noexcept { return p.witness_type == 0 && p.normalized_to_identity; }

}  // namespace zarn
