// The class-level operations of the coins, spends, proofs and peer messages (see record_ops.h).
#include "zarn/protocol/record_ops.h"

ZARN_CORE_RECORDS(ZARN_INSTANTIATE_RECORD_OPS)
ZARN_CORE_FIELD_RECORDS(ZARN_INSTANTIATE_RECORD_OPS)
ZARN_CORE_NATIVE_RECORDS(ZARN_INSTANTIATE_RECORD_OPS)
