// The Python types of the chain components.
#include "chain_classes.h"
#include "protocol_classes.h"

namespace zarn::py {

ZARN_DEFINE_ADD_CLASS(FoliageTransactionBlock)
ZARN_DEFINE_ADD_CLASS(FoliageBlockData)
ZARN_DEFINE_ADD_CLASS(Foliage)
ZARN_DEFINE_ADD_CLASS(TransactionsInfo)
ZARN_DEFINE_ADD_CLASS(RewardChainBlockUnfinished)
ZARN_DEFINE_ADD_CLASS(RewardChainBlock)
ZARN_DEFINE_ADD_CLASS(ChallengeBlockInfo)
ZARN_DEFINE_ADD_CLASS(ChallengeChainSubSlot)
ZARN_DEFINE_ADD_CLASS(InfusedChallengeChainSubSlot)
ZARN_DEFINE_ADD_CLASS(RewardChainSubSlot)
ZARN_DEFINE_ADD_CLASS(SubSlotProofs)

}  // namespace zarn::py
