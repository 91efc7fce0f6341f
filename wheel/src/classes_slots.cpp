// The Python types of the sub-slot records.
#include "chain_classes.h"
#include "protocol_classes.h"

ZARN_INSTANTIATE_CLASS(ChallengeBlockInfo)
ZARN_INSTANTIATE_CLASS(ChallengeChainSubSlot)
ZARN_INSTANTIATE_CLASS(InfusedChallengeChainSubSlot)
ZARN_INSTANTIATE_CLASS(RewardChainSubSlot)
ZARN_INSTANTIATE_CLASS(SubSlotProofs)

namespace zarn::py {

ZARN_DEFINE_ADD_CLASS(ChallengeBlockInfo)
ZARN_DEFINE_ADD_CLASS(ChallengeChainSubSlot)
ZARN_DEFINE_ADD_CLASS(InfusedChallengeChainSubSlot)
ZARN_DEFINE_ADD_CLASS(RewardChainSubSlot)
ZARN_DEFINE_ADD_CLASS(SubSlotProofs)

}  // namespace zarn::py
