// The class-level operations of the chain components: foliage and the transactions info, the
// reward-chain records and the sub-slot records (see record_ops.h).
#include "zarn/protocol/record_ops.h"

ZARN_CHAIN_RECORDS(ZARN_INSTANTIATE_RECORD_OPS)
