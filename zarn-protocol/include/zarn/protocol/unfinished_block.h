// UnfinishedBlock: a block before its infusion, with its transactions when it is a transaction block.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "zarn/protocol/end_of_sub_slot_bundle.h"
#include "zarn/protocol/foliage.h"
#include "zarn/protocol/program.h"
#include "zarn/protocol/reward_chain_block.h"

namespace zarn {

struct UnfinishedBlock {
  std::vector<EndOfSubSlotBundle> finished_sub_slots;
  RewardChainBlockUnfinished reward_chain_block;
  std::optional<VDFProof> challenge_chain_sp_proof;
  std::optional<VDFProof> reward_chain_sp_proof;
  Foliage foliage;
  OptionBox<FoliageTransactionBlock> foliage_transaction_block;
  OptionBox<TransactionsInfo> transactions_info;
  std::optional<Program> transactions_generator;
  std::vector<uint32_t> transactions_generator_ref_list;
  ZARN_RECORD(UnfinishedBlock, finished_sub_slots, reward_chain_block, challenge_chain_sp_proof, reward_chain_sp_proof,
              foliage, foliage_transaction_block, transactions_info, transactions_generator,
              transactions_generator_ref_list)

  const Bytes32& prev_header_hash() const noexcept { return foliage.prev_block_hash; }
  // SHA-256 of the reward-chain block's wire form, fed field by field (nothing is allocated).
  Bytes32 partial_hash() const noexcept { return Bytes32(get_hash(reward_chain_block)); }
  u128 total_iters() const noexcept { return reward_chain_block.total_iters; }
  // Whether the foliage names a transaction block; the optional records are not read.
  bool is_transaction_block() const noexcept { return foliage.foliage_transaction_block_hash.has_value(); }
};

}  // namespace zarn
