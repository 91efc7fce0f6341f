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
  std::optional<FoliageTransactionBlock> foliage_transaction_block;
  std::optional<TransactionsInfo> transactions_info;
  std::optional<Program> transactions_generator;
  std::vector<uint32_t> transactions_generator_ref_list;
  ZARN_RECORD(FullBlock, finished_sub_slots, reward_chain_block, challenge_chain_sp_proof, challenge_chain_ip_proof,
              reward_chain_sp_proof, reward_chain_ip_proof, infused_challenge_chain_ip_proof, foliage,
              foliage_transaction_block, transactions_info, transactions_generator, transactions_generator_ref_list)
};

}  // namespace zarn
