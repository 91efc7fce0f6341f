// The self-contained results of the spend rules: Spend (one coin spend after its conditions ran)
// and SpendBundleConditions (a whole bundle), records that own their bytes and outlive the run's
// arena. Their fields are those of NodeSpend and NodeSpendBundleConditions (conditions.h), in the
// same order; text names "PySpend" and "PySpendBundleConditions".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "veriz/allocator.h"
#include "zarn/consensus/gen/conditions.h"
#include "zarn/protocol/bytes.h"
#include "zarn/traits/record.h"

namespace zarn {

// The owned forms of the field kinds that refer to the arena.
using CreatedCoins = std::vector<std::tuple<Bytes32, uint64_t, std::optional<Bytes>>>;  // (puzzle hash, amount, hint)
using AggSigPairs = std::vector<std::tuple<Bytes48, Bytes>>;                             // (public key, message)

#define ZARN_OWNED_FIELD_(name, node, owned) owned name{};
#define ZARN_FIELD_NAME_(name, node, owned) , name
#define ZARN_RECORD_OF_(...) ZARN_RECORD(__VA_ARGS__)

struct Spend {
  ZARN_SPEND_FIELDS(ZARN_OWNED_FIELD_)

  static constexpr std::string_view zarn_text_name = "PySpend";
  ZARN_RECORD_OF_(Spend ZARN_SPEND_FIELDS(ZARN_FIELD_NAME_))
};

struct SpendBundleConditions {
  ZARN_SPEND_BUNDLE_FIELDS(ZARN_OWNED_FIELD_)

  static constexpr std::string_view zarn_text_name = "PySpendBundleConditions";
  ZARN_RECORD_OF_(SpendBundleConditions ZARN_SPEND_BUNDLE_FIELDS(ZARN_FIELD_NAME_))
};

#undef ZARN_RECORD_OF_
#undef ZARN_FIELD_NAME_
#undef ZARN_OWNED_FIELD_

}  // namespace zarn

namespace zarn::consensus {

// Copies a result out of the arena `a` before it is dropped; `conditions` is consumed. Fields are
// converted in record order, so of several bad atoms the first in that order is reported: a
// parent id or puzzle hash that is not 32 bytes, or a public key that is not 48 bytes, is a panic
// "invalid atom, expected N bytes (got M)". Messages and hints are copied whatever their length;
// only the nil node is "no hint" (an empty atom made at run time is an empty hint).
SpendBundleConditions to_owned(NodeSpendBundleConditions&& conditions, const veriz::Allocator& a);

}  // namespace zarn::consensus
