// The class-level operations of the wallet protocol's messages about coins (see record_ops.h).
#include "zarn/protocol/record_ops.h"

ZARN_WALLET_COIN_RECORDS(ZARN_INSTANTIATE_RECORD_OPS)
