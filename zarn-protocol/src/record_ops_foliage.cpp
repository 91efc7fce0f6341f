// The class-level operations of the foliage and transactions info (see record_ops.h).
#include "zarn/protocol/record_ops.h"

ZARN_FOLIAGE_RECORDS(ZARN_INSTANTIATE_RECORD_OPS)
