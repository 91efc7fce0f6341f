// The Python types of the wallet protocol's messages of syncing: those that hold header blocks or
// coin states, and the block-range and subscription messages beside them.
#include "wallet_classes.h"

ZARN_WALLET_SYNC_RECORDS(ZARN_INSTANTIATE_RECORD_CLASS)

namespace zarn::py {

ZARN_WALLET_SYNC_RECORDS(ZARN_DEFINE_ADD_CLASS)

}  // namespace zarn::py
