#include "zarn/protocol/reward_chain_block.h"

namespace zarn {

RewardChainBlockUnfinished RewardChainBlock::get_unfinished() const {
  // Designated initializers: the compiler checks that every field lands in its namesake.
  return RewardChainBlockUnfinished{
      .total_iters = total_iters,
      .signage_point_index = signage_point_index,
      .pos_ss_cc_challenge_hash = pos_ss_cc_challenge_hash,
      .proof_of_space = proof_of_space,
      .challenge_chain_sp_vdf = challenge_chain_sp_vdf,
      .challenge_chain_sp_signature = challenge_chain_sp_signature,
      .reward_chain_sp_vdf = reward_chain_sp_vdf,
      .reward_chain_sp_signature = reward_chain_sp_signature,
  };
}

}  // namespace zarn
