// CoinState: a coin with the heights at which it was created and spent, when known.
#pragma once

#include <cstdint>
#include <optional>

#include "zarn/protocol/coin.h"

namespace zarn {

struct CoinState {
  Coin coin;
  std::optional<uint32_t> spent_height;
  std::optional<uint32_t> created_height;
  ZARN_RECORD(CoinState, coin, spent_height, created_height)
};

}  // namespace zarn
