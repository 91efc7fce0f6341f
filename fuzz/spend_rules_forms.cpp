// The two block generator forms against each other. Input as for the single-form harnesses (a
// control byte, then the generator). Both forms walk the same spend list and run the same puzzles,
// the first inside the generator ROM, so: when the first form succeeds the second must succeed
// with equal spends and conditions at no greater cost; when only the second succeeds, the first
// can only have run out of budget on the ROM's own work.
#include <algorithm>
#include <cstdint>

#include "spend_rules_common.h"

namespace {

using namespace spend_fuzz;

// Atom bytes, with nil (no hint) read as empty.
bool same_atom(const veriz::Allocator& a, NodePtr x, const veriz::Allocator& b, NodePtr y) {
  if (!veriz::is_atom(x) || !veriz::is_atom(y)) return false;
  const auto u = a.atom(x);
  const auto v = b.atom(y);
  return std::equal(u.begin(), u.end(), v.begin(), v.end());
}

bool same_sigs(const veriz::Allocator& a, const AggSigList& x, const veriz::Allocator& b, const AggSigList& y) {
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i) {
    if (!same_atom(a, x[i].first, b, y[i].first) || !same_atom(a, x[i].second, b, y[i].second)) return false;
  }
  return true;
}

void compare(const veriz::Allocator& a, const NodeSpendBundleConditions& x, const veriz::Allocator& b,
             const NodeSpendBundleConditions& y) {
  require(x.spends.size() == y.spends.size(), "same spend count");
  for (size_t i = 0; i < x.spends.size(); ++i) {
    const NodeSpend& s = x.spends[i];
    const NodeSpend& t = y.spends[i];
    require(s.coin_id == t.coin_id && s.coin_amount == t.coin_amount, "same coin");
    require(same_atom(a, s.parent_id, b, t.parent_id) && same_atom(a, s.puzzle_hash, b, t.puzzle_hash),
            "same coin atoms");
    require(s.height_relative == t.height_relative && s.seconds_relative == t.seconds_relative &&
                s.before_height_relative == t.before_height_relative &&
                s.before_seconds_relative == t.before_seconds_relative && s.birth_height == t.birth_height &&
                s.birth_seconds == t.birth_seconds,
            "same relative windows");
    require(s.flags == t.flags, "same spend flags");
    require(s.create_coin.size() == t.create_coin.size(), "same output count");
    for (size_t j = 0; j < s.create_coin.size(); ++j) {
      const NewCoin& c = s.create_coin.items()[j];
      const NewCoin& d = t.create_coin.items()[j];
      require(c.puzzle_hash == d.puzzle_hash && c.amount == d.amount && same_atom(a, c.hint, b, d.hint),
              "same outputs");
    }
    require(same_sigs(a, s.agg_sig_me, b, t.agg_sig_me) && same_sigs(a, s.agg_sig_parent, b, t.agg_sig_parent) &&
                same_sigs(a, s.agg_sig_puzzle, b, t.agg_sig_puzzle) &&
                same_sigs(a, s.agg_sig_amount, b, t.agg_sig_amount) &&
                same_sigs(a, s.agg_sig_puzzle_amount, b, t.agg_sig_puzzle_amount) &&
                same_sigs(a, s.agg_sig_parent_amount, b, t.agg_sig_parent_amount) &&
                same_sigs(a, s.agg_sig_parent_puzzle, b, t.agg_sig_parent_puzzle),
            "same signatures");
  }
  require(x.reserve_fee == y.reserve_fee && x.height_absolute == y.height_absolute &&
              x.seconds_absolute == y.seconds_absolute && x.before_height_absolute == y.before_height_absolute &&
              x.before_seconds_absolute == y.before_seconds_absolute,
          "same bundle windows and fee");
  require(same_sigs(a, x.agg_sig_unsafe, b, y.agg_sig_unsafe), "same unsafe signatures");
  require(x.removal_amount == y.removal_amount && x.addition_amount == y.addition_amount, "same amounts");
  require(y.cost <= x.cost, "second form costs no more");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto in = generator_input(data, size);
  if (!in) return 0;
  const uint64_t max_cost = in->max_cost;

  veriz::Allocator a = make_allocator(in->flags);
  auto first = run_block_generator_core<EligibilityVisitor>(a, in->program, in->refs, max_cost, in->flags);
  veriz::Allocator b = make_allocator(in->flags);
  auto second = run_block_generator2_core<EligibilityVisitor>(b, in->program, in->refs, max_cost, in->flags);
  if (first.ok()) {
    check_result(a, *first, max_cost, true, true);
    require(second.ok(), "second form succeeds where the first does");
    compare(a, *first, b, *second);
  } else if (second.ok()) {
    check_error(a, first.error());
    require(first.error().code == ErrorCode::CostExceeded, "first form fails only on cost");
  }
  return 0;
}
