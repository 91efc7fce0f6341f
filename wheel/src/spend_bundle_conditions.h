// The Python class SpendBundleConditions: the summary of a whole spend bundle after the spend rules ran, holding its
// spends as Spend values. Text name "PySpendBundleConditions".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "spend.h"

namespace zarn {

struct SpendBundleConditions {
  std::vector<Spend> spends;
  uint64_t reserve_fee = 0;
  uint32_t height_absolute = 0;
  uint64_t seconds_absolute = 0;
  std::optional<uint32_t> before_height_absolute;
  std::optional<uint64_t> before_seconds_absolute;
  std::vector<std::tuple<Bytes48, Bytes>> agg_sig_unsafe;
  uint64_t cost = 0;
  u128 removal_amount = 0;
  u128 addition_amount = 0;

  static constexpr std::string_view zarn_text_name = "PySpendBundleConditions";
  ZARN_RECORD(SpendBundleConditions, spends, reserve_fee, height_absolute, seconds_absolute, before_height_absolute,
              before_seconds_absolute, agg_sig_unsafe, cost, removal_amount, addition_amount)
};

}  // namespace zarn

