// The Python types of the wallet protocol's messages about coins: puzzle solutions, transactions,
// peaks, removals, additions, sub-epoch summaries and fee estimates.
#include "wallet_classes.h"

ZARN_WALLET_COIN_RECORDS(ZARN_INSTANTIATE_RECORD_CLASS)

namespace zarn::py {

ZARN_WALLET_COIN_RECORDS(ZARN_DEFINE_ADD_CLASS)

}  // namespace zarn::py
