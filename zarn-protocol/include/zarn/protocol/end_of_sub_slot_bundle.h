// EndOfSubSlotBundle: the three chains' records that end a sub-slot, with their proofs.
#pragma once

#include <optional>

#include "zarn/protocol/slots.h"

namespace zarn {

struct EndOfSubSlotBundle {
  ChallengeChainSubSlot challenge_chain;
  OptionBox<InfusedChallengeChainSubSlot> infused_challenge_chain;
  RewardChainSubSlot reward_chain;
  SubSlotProofs proofs;
  ZARN_RECORD(EndOfSubSlotBundle, challenge_chain, infused_challenge_chain, reward_chain, proofs)
};

}  // namespace zarn
