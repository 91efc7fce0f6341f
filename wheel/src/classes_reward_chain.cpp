// The Python types of the reward-chain records of a block.
#include "chain_classes.h"
#include "protocol_classes.h"

ZARN_INSTANTIATE_CLASS(RewardChainBlockUnfinished)
ZARN_INSTANTIATE_CLASS(RewardChainBlock)

namespace zarn::py {

ZARN_DEFINE_ADD_CLASS(RewardChainBlockUnfinished)
ZARN_DEFINE_ADD_CLASS(RewardChainBlock)

}  // namespace zarn::py
