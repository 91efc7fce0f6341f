// Fee rates and estimates, as a full node reports them to a wallet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zarn/traits/streamable.h"

namespace zarn {

struct FeeRate {
  uint64_t velts_per_kesp_cost = 0;
  ZARN_RECORD(FeeRate, velts_per_kesp_cost)
};

struct FeeEstimate {
  std::optional<std::string> error;
  uint64_t time_target = 0;
  FeeRate estimated_fee_rate;
  ZARN_RECORD(FeeEstimate, error, time_target, estimated_fee_rate)
};

struct FeeEstimateGroup {
  std::optional<std::string> error;
  std::vector<FeeEstimate> estimates;
  ZARN_RECORD(FeeEstimateGroup, error, estimates)
};

}  // namespace zarn
