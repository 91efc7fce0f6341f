// The class-level operations of the blocks and weight proofs (see record_ops.h).
#include "zarn/protocol/record_ops.h"

ZARN_BLOCK_RECORDS(ZARN_INSTANTIATE_RECORD_OPS)
