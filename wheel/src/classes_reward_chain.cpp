// The Python types of the reward-chain records of a block.
#include "chain_classes.h"

ZARN_REWARD_CHAIN_RECORDS(ZARN_INSTANTIATE_CLASS)

namespace zarn::py {

ZARN_REWARD_CHAIN_RECORDS(ZARN_DEFINE_ADD_CLASS)

}  // namespace zarn::py
