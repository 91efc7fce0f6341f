// The wallet protocol messages, two groups (wallet coins, wallet sync): the generated member set of
// each record.
#pragma once

#include "block_classes.h"

ZARN_WALLET_COIN_RECORDS(ZARN_EXTERN_CLASS)
ZARN_WALLET_SYNC_RECORDS(ZARN_EXTERN_CLASS)
