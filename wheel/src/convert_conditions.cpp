/*
 * Turns a spend-rule result that refers to atoms by node into values that own their bytes, so
 * nothing in the output points back into the allocator. The outer function walks the spends in
 * order and passes each signature list to the list converter, while plain numbers are assigned
 * straight across. Both functions look nodes up in `a`, so it must be the allocator that the
 * conditions were built in.
 */
#include "convert_conditions.h"

#include <utility>

namespace zarn::py {

// Keeps the list's order and its duplicates, one output pair per input pair; an empty list gives
// an empty vector.
std::vector<std::tuple<Bytes48, Bytes>> convert_agg_sig_list(const consensus::AggSigList& list,
                                                             const veriz::Allocator& a) {
  std::vector<std::tuple<Bytes48, Bytes>> out;
  out.reserve(list.size());
  for (const auto& [key, message] : list) {
    out.emplace_back(Bytes48::from_atom(a.atom(key)), Bytes::from_slice(a.atom(message)));
  }
  return out;
}

SpendBundleConditions convert_spend_bundle_conditions(consensus::NodeSpendBundleConditions&& conditions,
                                                      const veriz::Allocator& a) {
  SpendBundleConditions out;
  out.spends.reserve(conditions.spends.size());
  for (const consensus::NodeSpend& s : conditions.spends) {
    Spend spend;
    spend.create_coin.reserve(s.create_coin.size());
    for (const consensus::NewCoin& c : s.create_coin) {
      std::optional<Bytes> hint;
      // Only the nil node means "no hint": an empty atom made at run time is an empty hint.
      if (c.hint != a.nil()) hint = Bytes::from_slice(a.atom(c.hint));
      // The hint is a fresh optional for each coin, so moving it out leaves nothing behind for the
      // next one.
      spend.create_coin.emplace_back(Bytes32(c.puzzle_hash), c.amount, std::move(hint));
    }
    // The coin id is converted directly, whereas the parent id and puzzle hash below are nodes
    // whose bytes must be looked up in `a`.
    spend.coin_id = Bytes32(s.coin_id);
    spend.parent_id = Bytes32::from_atom(a.atom(s.parent_id));
    spend.puzzle_hash = Bytes32::from_atom(a.atom(s.puzzle_hash));
    spend.agg_sig_me = convert_agg_sig_list(s.agg_sig_me, a);
    spend.agg_sig_parent = convert_agg_sig_list(s.agg_sig_parent, a);
    spend.agg_sig_puzzle = convert_agg_sig_list(s.agg_sig_puzzle, a);
    spend.agg_sig_amount = convert_agg_sig_list(s.agg_sig_amount, a);
    spend.agg_sig_puzzle_amount = convert_agg_sig_list(s.agg_sig_puzzle_amount, a);
    spend.agg_sig_parent_amount = convert_agg_sig_list(s.agg_sig_parent_amount, a);
    spend.agg_sig_parent_puzzle = convert_agg_sig_list(s.agg_sig_parent_puzzle, a);
    spend.coin_amount = s.coin_amount;
    spend.height_relative = s.height_relative;
    spend.seconds_relative = s.seconds_relative;
    spend.before_height_relative = s.before_height_relative;
    spend.before_seconds_relative = s.before_seconds_relative;
    spend.birth_height = s.birth_height;
    spend.birth_seconds = s.birth_seconds;
    spend.flags = s.flags;
    out.spends.push_back(std::move(spend));
  }
  out.agg_sig_unsafe = convert_agg_sig_list(conditions.agg_sig_unsafe, a);
  out.reserve_fee = conditions.reserve_fee;
  out.height_absolute = conditions.height_absolute;
  out.seconds_absolute = conditions.seconds_absolute;
  out.before_height_absolute = conditions.before_height_absolute;
  out.before_seconds_absolute = conditions.before_seconds_absolute;
  out.cost = conditions.cost;
  out.removal_amount = conditions.removal_amount;
  out.addition_amount = conditions.addition_amount;
  // Emptying the source must stay after its last read, because the loop above works on references
  // into it. A panic during the conversion leaves the source as it was.
  conditions = consensus::NodeSpendBundleConditions{};
  return out;
}

}  // namespace zarn::py
