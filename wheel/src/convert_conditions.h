// Copying a spend-rule result out of the run's arena into the self-contained SpendBundleConditions and Spend values,
// before the arena is dropped.
#pragma once

#include "spend_bundle_conditions.h"
#include "veriz/allocator.h"
#include "zarn/consensus/gen/conditions.h"

namespace zarn::py {

// Consumes `conditions`; reads atoms of `a`. A parent id or puzzle hash that is not 32 bytes, or a public key that is
// not 48 bytes, is a panic "invalid atom, expected N bytes (got M)".
SpendBundleConditions convert_spend_bundle_conditions(consensus::NodeSpendBundleConditions&& conditions,
                                                      const veriz::Allocator& a);

// (public key, message) pairs: keys must be 48 bytes, messages are copied whatever their length.
std::vector<std::tuple<Bytes48, Bytes>> convert_agg_sig_list(const consensus::AggSigList& list,
                                                             const veriz::Allocator& a);

}  // namespace zarn::py
