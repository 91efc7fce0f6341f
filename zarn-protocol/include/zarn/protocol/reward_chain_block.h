// The reward-chain records of a block: before its infusion (RewardChainBlockUnfinished) and after
// (RewardChainBlock, which adds weight, height, the infusion-point VDFs and the transaction flag).
// Optional VDF infos are held on the heap (OptionBox): an absent one costs a pointer.
#pragma once

#include <cstdint>
#include <optional>

#include "zarn/bls/streamable.h"
#include "zarn/protocol/proof_of_space.h"
#include "zarn/protocol/vdf.h"

namespace zarn {

struct RewardChainBlockUnfinished {
  u128 total_iters = 0;
  uint8_t signage_point_index = 0;
  Bytes32 pos_ss_cc_challenge_hash;
  ProofOfSpace proof_of_space;
  OptionBox<VDFInfo> challenge_chain_sp_vdf;
  bls::EncodedSignature challenge_chain_sp_signature;
  OptionBox<VDFInfo> reward_chain_sp_vdf;
  bls::EncodedSignature reward_chain_sp_signature;
  ZARN_RECORD(RewardChainBlockUnfinished, total_iters, signage_point_index, pos_ss_cc_challenge_hash, proof_of_space,
              challenge_chain_sp_vdf, challenge_chain_sp_signature, reward_chain_sp_vdf, reward_chain_sp_signature)
};

struct RewardChainBlock {
  u128 weight = 0;
  uint32_t height = 0;
  u128 total_iters = 0;
  uint8_t signage_point_index = 0;
  Bytes32 pos_ss_cc_challenge_hash;
  ProofOfSpace proof_of_space;
  OptionBox<VDFInfo> challenge_chain_sp_vdf;
  bls::EncodedSignature challenge_chain_sp_signature;
  VDFInfo challenge_chain_ip_vdf;
  OptionBox<VDFInfo> reward_chain_sp_vdf;
  bls::EncodedSignature reward_chain_sp_signature;
  VDFInfo reward_chain_ip_vdf;
  OptionBox<VDFInfo> infused_challenge_chain_ip_vdf;
  bool is_transaction_block = false;
  ZARN_RECORD(RewardChainBlock, weight, height, total_iters, signage_point_index, pos_ss_cc_challenge_hash,
              proof_of_space, challenge_chain_sp_vdf, challenge_chain_sp_signature, challenge_chain_ip_vdf,
              reward_chain_sp_vdf, reward_chain_sp_signature, reward_chain_ip_vdf, infused_challenge_chain_ip_vdf,
              is_transaction_block)

  // The block's record before infusion: copies of the fields the two records share.
  RewardChainBlockUnfinished get_unfinished() const;
};

}  // namespace zarn
