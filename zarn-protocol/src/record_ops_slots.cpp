// The class-level operations of the sub-slot records (see record_ops.h).
#include "zarn/protocol/record_ops.h"

ZARN_SLOT_RECORDS(ZARN_INSTANTIATE_RECORD_OPS)
