// SpendBundle: coin spends with the one aggregated signature that authorises them all.
#pragma once

#include <vector>

#include "zarn/bls/streamable.h"
#include "zarn/protocol/coin_spend.h"

namespace zarn {

struct SpendBundle {
  std::vector<CoinSpend> coin_spends;
  bls::EncodedSignature aggregated_signature;
  ZARN_RECORD(SpendBundle, coin_spends, aggregated_signature)
};

}  // namespace zarn
