// The class-level operations of the reward-chain records (see record_ops.h).
#include "zarn/protocol/record_ops.h"

ZARN_REWARD_CHAIN_RECORDS(ZARN_INSTANTIATE_RECORD_OPS)
