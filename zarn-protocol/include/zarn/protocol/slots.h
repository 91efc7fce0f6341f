// The sub-slot records: the challenge-chain part of a block, and the challenge, infused-challenge and
// reward chain records that end a sub-slot, with the proofs of its VDFs. Optional VDF infos and proofs
// are held on the heap (OptionBox): an absent one costs a pointer, not the value's size.
#pragma once

#include <cstdint>
#include <optional>

#include "zarn/bls/streamable.h"
#include "zarn/protocol/proof_of_space.h"
#include "zarn/protocol/vdf.h"

namespace zarn {

struct ChallengeBlockInfo {
  ProofOfSpace proof_of_space;
  OptionBox<VDFInfo> challenge_chain_sp_vdf;
  bls::EncodedSignature challenge_chain_sp_signature;
  VDFInfo challenge_chain_ip_vdf;
  ZARN_RECORD(ChallengeBlockInfo, proof_of_space, challenge_chain_sp_vdf, challenge_chain_sp_signature,
              challenge_chain_ip_vdf)
};

struct ChallengeChainSubSlot {
  VDFInfo challenge_chain_end_of_slot_vdf;
  std::optional<Bytes32> infused_challenge_chain_sub_slot_hash;
  std::optional<Bytes32> subepoch_summary_hash;
  std::optional<uint64_t> new_sub_slot_iters;
  std::optional<uint64_t> new_difficulty;
  ZARN_RECORD(ChallengeChainSubSlot, challenge_chain_end_of_slot_vdf, infused_challenge_chain_sub_slot_hash,
              subepoch_summary_hash, new_sub_slot_iters, new_difficulty)
};

struct InfusedChallengeChainSubSlot {
  VDFInfo infused_challenge_chain_end_of_slot_vdf;
  ZARN_RECORD(InfusedChallengeChainSubSlot, infused_challenge_chain_end_of_slot_vdf)
};

struct RewardChainSubSlot {
  VDFInfo end_of_slot_vdf;
  Bytes32 challenge_chain_sub_slot_hash;
  std::optional<Bytes32> infused_challenge_chain_sub_slot_hash;
  uint8_t deficit = 0;
  ZARN_RECORD(RewardChainSubSlot, end_of_slot_vdf, challenge_chain_sub_slot_hash,
              infused_challenge_chain_sub_slot_hash, deficit)
};

struct SubSlotProofs {
  VDFProof challenge_chain_slot_proof;
  OptionBox<VDFProof> infused_challenge_chain_slot_proof;
  VDFProof reward_chain_slot_proof;
  ZARN_RECORD(SubSlotProofs, challenge_chain_slot_proof, infused_challenge_chain_slot_proof, reward_chain_slot_proof)
};

}  // namespace zarn
