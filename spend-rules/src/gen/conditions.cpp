/*
 * Turns the conditions returned by puzzles into a bundle summary and rejects bundles whose
 * conditions cannot hold. parse_spends walks the spend list, process_spend opens a record for each
 * coin, and run_conditions charges, parses and applies its conditions in order. A condition that
 * depends on its own spend alone is settled at once; one that may refer to other spends is noted
 * in ParseState. validate_conditions must therefore run once, after the last spend. A visitor type
 * V hooks into the start, each condition and the end of a spend, and EligibilityVisitor uses this
 * to work out two flags.
 */
#include "zarn/consensus/gen/conditions.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "zarn/consensus/coin_id.h"
#include "zarn/consensus/gen/sanitize_int.h"
#include "zarn/platform/panic.h"
#include "zarn/platform/sha256.h"

namespace zarn::consensus {

namespace {

using Kind = Condition::Kind;

bool bytes_equal(std::span<const uint8_t> x, std::span<const uint8_t> y) {
  // Comparing sizes first keeps memcmp within both buffers and makes a prefix count as different.
  return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size()) == 0;
}

// The 32 bytes of an atom that the parser already checked; anything else is an internal fault.
std::span<const uint8_t, 32> atom32(const Allocator& a, NodePtr n) {
  const std::span<const uint8_t> b = a.atom(n);
  if (b.size() != 32) {
    zarn::panic("invalid atom, expected 32 bytes (got " + std::to_string(b.size()) + ")");
  }
  return std::span<const uint8_t, 32>(b.data(), 32);
}

}  // namespace

// Adds a coin unless one with the same puzzle hash and amount is present, in which case it returns
// false. The hint plays no part, so two outputs that differ only in their hint are duplicates.
bool NewCoinSet::insert(const NewCoin& coin) {
  // An empty index means the set is still in its small mode, where items_ is scanned directly.
  // Once the index has entries it must cover every item, because the scan is no longer used.
  if (index_.size() == 0) {
    for (const NewCoin& c : items_) {
      if (c.amount == coin.amount && c.puzzle_hash == coin.puzzle_hash) return false;
    }
    if (items_.size() + 1 < kLinearOutputs) {
      items_.push_back(coin);
      return true;
    }
    // From here on the set is large enough for the keyed index to pay for itself.
    index_.reserve(2 * kLinearOutputs);
    // The index stores positions in items_, not coins, so items must stay where they are. The new
    // coin's position is the current size, which is why it is indexed before it is appended.
    for (size_t i = 0; i < items_.size(); ++i) {
      index_.insert(index_.hash(items_[i].puzzle_hash, items_[i].amount), static_cast<uint32_t>(i));
    }
    index_.insert(index_.hash(coin.puzzle_hash, coin.amount), static_cast<uint32_t>(items_.size()));
    items_.push_back(coin);
    return true;
  }
  const uint64_t h = index_.hash(coin.puzzle_hash, coin.amount);
  // Different coins may share a hash value, so the callback compares the stored coin itself before
  // it counts as found.
  const auto found = index_.find(h, [&](uint32_t i) {
    return items_[i].amount == coin.amount && items_[i].puzzle_hash == coin.puzzle_hash;
  });
  if (found) return false;
  index_.insert(h, static_cast<uint32_t>(items_.size()));
  items_.push_back(coin);
  return true;
}

// Uses the same two modes as insert. A puzzle hash that is not 32 bytes long is simply not found,
// which also keeps the fixed-length memcmp within its input.
bool NewCoinSet::contains(std::span<const uint8_t> puzzle_hash, uint64_t amount) const {
  if (items_.empty() || puzzle_hash.size() != 32) return false;
  const auto same = [&](const NewCoin& c) {
    return c.amount == amount && std::memcmp(c.puzzle_hash.data(), puzzle_hash.data(), 32) == 0;
  };
  if (index_.size() == 0) return std::any_of(items_.begin(), items_.end(), same);
  const uint64_t h = index_.hash(puzzle_hash, amount);
  return index_.find(h, [&](uint32_t i) { return same(items_[i]); }).has_value();
}

// Starts from the optimistic answer, and later hooks only clear flags. An even amount never gets
// the fast-forward flag, in line with build_fast_forward_solution, which refuses even amounts.
EligibilityVisitor::State EligibilityVisitor::new_spend(NodeSpend& spend) {
  spend.flags |= ELIGIBLE_FOR_DEDUP;
  if (spend.coin_amount & 1) spend.flags |= ELIGIBLE_FOR_FF;
  return State{};
}

void EligibilityVisitor::condition(State& state, NodeSpend& spend, const Condition& c) {
  switch (c.kind) {
    // These signature kinds rule out deduplication but leave fast-forward possible; the next group
    // rules out both.
    case Kind::AggSigUnsafe:
    case Kind::AggSigPuzzle:
    case Kind::AggSigAmount:
    case Kind::AggSigPuzzleAmount:
      spend.flags &= ~ELIGIBLE_FOR_DEDUP;
      break;
    case Kind::AggSigMe:
    case Kind::AggSigParent:
    case Kind::AggSigParentAmount:
    case Kind::AggSigParentPuzzle:
      spend.flags &= ~(ELIGIBLE_FOR_DEDUP | ELIGIBLE_FOR_FF);
      break;
    case Kind::AssertMyCoinId:
      // The coin id is computed from the parent id, and a fast-forward changes the parent, so an
      // assertion of the old id would fail on the new coin.
      spend.flags &= ~ELIGIBLE_FOR_FF;
      break;
    case Kind::AssertMyParentId:
      // A fast-forwarded spend may keep asserting its parent only in the second position, where
      // the singleton layer puts that assertion.
      if (state.condition_count != 1) spend.flags &= ~ELIGIBLE_FOR_FF;
      break;
    default:
      break;
  }
  // Counts from zero and after the test above, so the second condition sees 1. Unknown opcodes
  // that run_conditions skips never get here and do not shift the position.
  ++state.condition_count;
}

// Has to wait until all conditions are read, since the matching output may be the last one. The
// spend keeps its flag only if it creates a coin with its own puzzle hash and amount, the form
// that a fast-forward requires of the next coin.
void EligibilityVisitor::post_spend(State&, const Allocator& a, NodeSpend& spend) {
  if ((spend.flags & ELIGIBLE_FOR_FF) == 0) return;
  if (!spend.create_coin.contains(a.atom(spend.puzzle_hash), spend.coin_amount)) spend.flags &= ~ELIGIBLE_FOR_FF;
}

ValidationStatus subtract_cost(uint64_t& budget, uint64_t cost) {
  // A cost equal to the budget is accepted and leaves 0. On failure the budget is unchanged.
  if (cost > budget) return validation_err(veriz::kNil, ErrorCode::CostExceeded);
  budget -= cost;
  return zarn::Ok{};
}

void mark_relative_condition(uint32_t& spend_flags, ParseState& state, uint32_t spend_index) {
  // The flag doubles as a record that this spend is already listed, so its index is pushed once
  // however many relative conditions it has.
  if (spend_flags & HAS_RELATIVE_CONDITION) return;
  state.spends_with_relative_conditions.push_back(spend_index);
  spend_flags |= HAS_RELATIVE_CONDITION;
}

// With a budget of 2, two calls succeed and the third fails, reporting `node`.
ValidationStatus consume_announcement_budget(uint32_t& budget, NodePtr node) {
  if (budget == 0) return validation_err(node, ErrorCode::TooManyAnnouncements);
  --budget;
  return zarn::Ok{};
}

namespace {

// The condition loop for the last spend of bundle.spends, updated where it stands so that the
// record is not moved again. Every caller drops the whole bundle on a failure.
template <typename V>
ValidationStatus run_conditions(const Allocator& a, NodeSpendBundleConditions& bundle, ParseState& state,
                                NodePtr conditions, uint32_t flags, uint64_t& budget,
                                typename V::State& visitor_state) {
  const auto spend_index = static_cast<uint32_t>(bundle.spends.size() - 1);
  // This reference is valid only while bundle.spends does not grow, so nothing in the loop may add
  // a spend.
  NodeSpend& spend = bundle.spends.back();
  // One allowance per spend, shared by creating and asserting announcements and by the two
  // concurrent assertions. Without the flag it is the largest 32-bit value.
  uint32_t announcements = (flags & LIMIT_ANNOUNCES) ? kMaxAnnouncementsPerSpend : 0xFFFFFFFFu;
  NodePtr iter = conditions;
  for (;;) {
    ZARN_TRY(next, list_next(a, iter));
    if (!next) break;
    const NodePtr c = next->first;
    // Moves on before the condition is handled, so that the `continue` for an unknown opcode
    // cannot loop on the same element.
    iter = next->second;

    ZARN_TRY(op_node, list_first(a, c));
    const std::optional<ConditionOpcode> op = parse_opcode(a, op_node, flags);
    if (!op) {
      // In strict mode an unknown opcode fails the bundle; otherwise it is passed over at no cost,
      // and its arguments are not looked at.
      if (flags & NO_UNKNOWN_CONDS) return validation_err(c, ErrorCode::InvalidConditionOpcode);
      continue;
    }
    // Signature and coin creation costs are charged before any argument is read.
    const uint64_t cost = condition_cost(*op);
    if (cost > 0) {
      // Does the work of subtract_cost inline so that the error can point at the condition instead
      // of nil.
      if (budget < cost) return validation_err(c, ErrorCode::CostExceeded);
      budget -= cost;
    }
    const NodePtr args = a.node_view(c).rest;
    ZARN_TRY(cond, parse_condition_args(a, args, *op, flags));
    // The visitor sees the condition before it is applied below, so a new coin is not yet in
    // create_coin at this point.
    V::condition(visitor_state, spend, cond);

    switch (cond.kind) {
      case Kind::AggSigUnsafe:
        // This kind is collected for the whole bundle; the other signature kinds stay with the
        // spend that asked for them.
        bundle.agg_sig_unsafe.emplace_back(cond.n1, cond.n2);
        break;
      case Kind::AggSigMe:
        spend.agg_sig_me.emplace_back(cond.n1, cond.n2);
        break;
      case Kind::AggSigParent:
        spend.agg_sig_parent.emplace_back(cond.n1, cond.n2);
        break;
      case Kind::AggSigPuzzle:
        spend.agg_sig_puzzle.emplace_back(cond.n1, cond.n2);
        break;
      case Kind::AggSigAmount:
        spend.agg_sig_amount.emplace_back(cond.n1, cond.n2);
        break;
      case Kind::AggSigPuzzleAmount:
        spend.agg_sig_puzzle_amount.emplace_back(cond.n1, cond.n2);
        break;
      case Kind::AggSigParentAmount:
        spend.agg_sig_parent_amount.emplace_back(cond.n1, cond.n2);
        break;
      case Kind::AggSigParentPuzzle:
        spend.agg_sig_parent_puzzle.emplace_back(cond.n1, cond.n2);
        break;
      case Kind::CreateCoin: {
        NewCoin coin;
        std::memcpy(coin.puzzle_hash.data(), atom32(a, cond.n1).data(), 32);
        coin.amount = cond.value;
        coin.hint = cond.n2;
        // Duplicates are judged within this spend only. Another spend may create the same puzzle
        // hash and amount, because its coin has a different parent and so a different id.
        if (!spend.create_coin.insert(coin)) return validation_err(args, ErrorCode::DuplicateOutput);
        bundle.addition_amount += cond.value;
        break;
      }
      case Kind::ReserveFee:
        // Fees from all spends add up. A sum past the field's range is refused, as a wrapped total
        // would ask for a much smaller fee than the conditions did.
        if (__builtin_add_overflow(bundle.reserve_fee, cond.value, &bundle.reserve_fee)) {
          return validation_err(args, ErrorCode::ReserveFeeConditionFailed);
        }
        break;
      case Kind::CreateCoinAnnouncement:
        ZARN_CHECK(consume_announcement_budget(announcements, cond.n1));
        // Only the spend's index and the message node are kept; hashing waits until
        // validate_conditions knows that some spend asserts a coin announcement.
        state.announce_coin.emplace_back(spend_index, cond.n1);
        break;
      case Kind::CreatePuzzleAnnouncement:
        ZARN_CHECK(consume_announcement_budget(announcements, cond.n1));
        state.announce_puzzle.emplace_back(spend.puzzle_hash, cond.n1);
        break;
      case Kind::AssertCoinAnnouncement:
        ZARN_CHECK(consume_announcement_budget(announcements, cond.n1));
        // Cannot be checked yet, because the matching announcement may come from a later spend.
        state.assert_coin.push_back(cond.n1);
        break;
      case Kind::AssertPuzzleAnnouncement:
        ZARN_CHECK(consume_announcement_budget(announcements, cond.n1));
        state.assert_puzzle.push_back(cond.n1);
        break;
      case Kind::AssertConcurrentSpend:
        ZARN_CHECK(consume_announcement_budget(announcements, cond.n1));
        state.assert_concurrent_spend.push_back(cond.n1);
        break;
      case Kind::AssertConcurrentPuzzle:
        ZARN_CHECK(consume_announcement_budget(announcements, cond.n1));
        state.assert_concurrent_puzzle.push_back(cond.n1);
        break;
      case Kind::AssertMyCoinId:
        if (!bytes_equal(a.atom(cond.n1), spend.coin_id)) return validation_err(args, ErrorCode::AssertMyCoinIdFailed);
        break;
      case Kind::AssertMyParentId:
        if (!bytes_equal(a.atom(cond.n1), a.atom(spend.parent_id))) {
          return validation_err(args, ErrorCode::AssertMyParentIdFailed);
        }
        break;
      case Kind::AssertMyPuzzlehash:
        if (!bytes_equal(a.atom(cond.n1), a.atom(spend.puzzle_hash))) {
          return validation_err(args, ErrorCode::AssertMyPuzzlehashFailed);
        }
        break;
      case Kind::AssertMyAmount:
        if (cond.value != spend.coin_amount) return validation_err(args, ErrorCode::AssertMyAmountFailed);
        break;
      case Kind::AssertMyBirthSeconds:
        // Repeating the assertion with the same value is fine, but two different values can never
        // both be true, so the second one fails.
        if (spend.birth_seconds && *spend.birth_seconds != cond.value) {
          return validation_err(args, ErrorCode::AssertMyBirthSecondsFailed);
        }
        spend.birth_seconds = cond.value;
        mark_relative_condition(spend.flags, state, spend_index);
        break;
      case Kind::AssertMyBirthHeight: {
        const auto v = static_cast<uint32_t>(cond.value);
        if (spend.birth_height && *spend.birth_height != v) {
          return validation_err(args, ErrorCode::AssertMyBirthHeightFailed);
        }
        spend.birth_height = v;
        mark_relative_condition(spend.flags, state, spend_index);
        break;
      }
      case Kind::AssertSecondsRelative:
        // Several lower bounds combine to their maximum: 5 and then 8 leaves 8.
        spend.seconds_relative = std::max(spend.seconds_relative.value_or(0), cond.value);
        // Testing the new value alone is enough, since earlier ones were tested when they arrived.
        // The lower bound must stay strictly below the upper one: with an upper bound of 10, the
        // value 9 passes and 10 fails.
        if (spend.before_seconds_relative && *spend.before_seconds_relative <= cond.value) {
          return validation_err(args, ErrorCode::ImpossibleSecondsRelativeConstraints);
        }
        mark_relative_condition(spend.flags, state, spend_index);
        break;
      case Kind::AssertSecondsAbsolute:
        // Absolute bounds from all spends merge on the bundle. They are compared with the matching
        // upper bounds in validate_conditions, not here.
        bundle.seconds_absolute = std::max(bundle.seconds_absolute, cond.value);
        break;
      case Kind::AssertHeightRelative: {
        const auto v = static_cast<uint32_t>(cond.value);
        spend.height_relative = std::max(spend.height_relative.value_or(0), v);
        if (spend.before_height_relative && *spend.before_height_relative <= v) {
          return validation_err(args, ErrorCode::ImpossibleHeightRelativeConstraints);
        }
        mark_relative_condition(spend.flags, state, spend_index);
        break;
      }
      case Kind::AssertHeightAbsolute:
        bundle.height_absolute = std::max(bundle.height_absolute, static_cast<uint32_t>(cond.value));
        break;
      case Kind::AssertBeforeSecondsRelative:
        // Several upper bounds combine to their minimum. The new one is then tested against the
        // largest lower bound so far, so a conflict is caught whichever of the two conditions
        // comes first.
        spend.before_seconds_relative = spend.before_seconds_relative
                                            ? std::min(*spend.before_seconds_relative, cond.value)
                                            : cond.value;
        if (spend.seconds_relative && *spend.seconds_relative >= cond.value) {
          return validation_err(args, ErrorCode::ImpossibleSecondsRelativeConstraints);
        }
        mark_relative_condition(spend.flags, state, spend_index);
        break;
      case Kind::AssertBeforeSecondsAbsolute:
        bundle.before_seconds_absolute = bundle.before_seconds_absolute
                                             ? std::min(*bundle.before_seconds_absolute, cond.value)
                                             : cond.value;
        break;
      case Kind::AssertBeforeHeightRelative: {
        const auto v = static_cast<uint32_t>(cond.value);
        spend.before_height_relative = spend.before_height_relative ? std::min(*spend.before_height_relative, v) : v;
        if (spend.height_relative && *spend.height_relative >= v) {
          return validation_err(args, ErrorCode::ImpossibleHeightRelativeConstraints);
        }
        mark_relative_condition(spend.flags, state, spend_index);
        break;
      }
      case Kind::AssertBeforeHeightAbsolute: {
        const auto v = static_cast<uint32_t>(cond.value);
        bundle.before_height_absolute = bundle.before_height_absolute ? std::min(*bundle.before_height_absolute, v) : v;
        break;
      }
      case Kind::AssertEphemeral:
        // Whether the parent is spent in this bundle is known only at the end, so just the index
        // is noted.
        state.assert_ephemeral.push_back(spend_index);
        break;
      case Kind::Softfork:
        // The condition's own value is a cost and comes out of the same budget as everything else.
        ZARN_CHECK(subtract_cost(budget, cond.value));
        break;
      case Kind::Skip:
        break;
      case Kind::SkipRelativeCondition:
        // Carries no bound to record, but still marks the spend as having a relative condition.
        mark_relative_condition(spend.flags, state, spend_index);
        break;
    }
  }
  // Reached only when every condition succeeded; an error return skips this hook.
  V::post_spend(visitor_state, a, spend);
  return zarn::Ok{};
}

// How many spend records to make room for ahead: the length of the spend list, capped so that a
// long list that fails early cannot reserve a lot of memory (past the cap, vectors grow as usual).
constexpr size_t kMaxReservedSpends = 4096;

}  // namespace

// Gives a capacity hint, not a checked length: a list of 10 gives 10, one of 10000 stops at 4096,
// and an atom gives 0. The list's ending is not examined.
size_t spend_list_reserve(const Allocator& a, NodePtr list) {
  size_t n = 0;
  for (veriz::NodeView v = a.node_view(list); v.is_pair() && n < kMaxReservedSpends; v = a.node_view(v.rest)) ++n;
  return n;
}

void reserve_spends(NodeSpendBundleConditions& bundle, ParseState& state, size_t n) {
  bundle.spends.reserve(n);
  state.spent_coins.reserve(n);
  state.spent_puzzles.reserve(n);
}

// For a caller that builds its own spend record and has already called V::new_spend on it. Unlike
// process_spend it does not register the coin id or add to the removal amount, and the checks
// noted in `state` still await validate_conditions.
template <typename V>
ValidationStatus parse_conditions(const Allocator& a, NodeSpendBundleConditions& bundle, ParseState& state,
                                  NodeSpend spend, NodePtr conditions, uint32_t flags, uint64_t& budget,
                                  typename V::State& visitor_state) {
  bundle.spends.push_back(std::move(spend));
  return run_conditions<V>(a, bundle, state, conditions, flags, budget, visitor_state);
}

template <typename V>
ValidationStatus process_spend(const Allocator& a, NodeSpendBundleConditions& bundle, ParseState& state,
                               NodePtr parent_id, NodePtr puzzle_hash, NodePtr amount, NodePtr conditions,
                               uint32_t flags, uint64_t& budget) {
  ZARN_TRY(parent_node, expect_atom_len(a, parent_id, 32, ErrorCode::InvalidParentId));
  ZARN_TRY(ph_node, expect_atom_len(a, puzzle_hash, 32, ErrorCode::InvalidPuzzleHash));
  ZARN_TRY(coin_amount, parse_amount(a, amount, ErrorCode::InvalidCoinAmount));
  // The amount atom is canonical once parse_amount accepted it, so hashing it as it stands gives
  // the coin id.
  const Hash32 id = coin_id_from_atoms(a.atom(parent_node), a.atom(ph_node), a.atom(amount));
  // Ids go in one for each spend, in the same order as bundle.spends. is_ephemeral uses the
  // position found in this set as an index into the spends, so the two must grow together.
  if (!state.spent_coins.insert(id).second) return validation_err(parent_node, ErrorCode::DoubleSpend);
  state.spent_puzzles.push_back(ph_node);
  bundle.removal_amount += coin_amount;

  NodeSpend& spend = bundle.spends.emplace_back(parent_node, coin_amount, ph_node, id);
  typename V::State vs = V::new_spend(spend);
  return run_conditions<V>(a, bundle, state, conditions, flags, budget, vs);
}

// Takes a result whose first element is the spend list, each entry being (parent puzzle_hash
// amount conditions). Elements after the fourth are ignored. The budget is a copy, so the caller
// learns what was used only from bundle.cost.
template <typename V>
ValidationResult<NodeSpendBundleConditions> parse_spends(const Allocator& a, NodePtr result, uint64_t budget,
                                                         uint32_t flags) {
  NodeSpendBundleConditions bundle;
  ParseState state;
  const uint64_t given = budget;
  ZARN_TRY(spend_list, list_first(a, result));
  reserve_spends(bundle, state, spend_list_reserve(a, spend_list));
  NodePtr iter = spend_list;
  for (;;) {
    ZARN_TRY(next, list_next(a, iter));
    if (!next) break;
    iter = next->second;
    NodePtr e = next->first;
    ZARN_TRY(parent, list_first(a, e));
    ZARN_TRY(e1, list_rest(a, e));
    ZARN_TRY(puzzle, list_first(a, e1));
    ZARN_TRY(e2, list_rest(a, e1));
    ZARN_TRY(amount, list_first(a, e2));
    ZARN_TRY(e3, list_rest(a, e2));
    ZARN_TRY(conds, list_first(a, e3));
    ZARN_CHECK(process_spend<V>(a, bundle, state, parent, puzzle, amount, conds, flags, budget));
  }
  ZARN_CHECK(validate_conditions(a, bundle, state, result, flags));
  // Covers only what the conditions cost; a caller that has already spent on running a program
  // must add that itself.
  bundle.cost = given - budget;
  return bundle;
}

// True when the coin's parent is spent in this bundle and that spend creates this puzzle hash and
// amount. Finding the parent alone does not suffice; its outputs must match as well.
bool is_ephemeral(const Allocator& a, uint32_t index, const Hash32Set& spent_coins,
                  const std::vector<NodeSpend>& spends) {
  const NodeSpend& spend = spends[index];
  const std::optional<uint32_t> parent = spent_coins.find(a.atom(spend.parent_id));
  if (!parent) return false;
  return spends[*parent].create_coin.contains(a.atom(spend.puzzle_hash), spend.coin_amount);
}

// Runs the checks that need the whole bundle. They stop at the first failure, so their order
// decides which error is reported when several apply.
ValidationStatus validate_conditions(const Allocator& a, const NodeSpendBundleConditions& bundle, ParseState& state,
                                     NodePtr report_node, uint32_t flags) {
  // Has to precede the fee test, whose subtraction relies on removals being at least as large as
  // additions. With 100 removed and 90 added, a reserved fee of 10 passes and 11 fails.
  if (bundle.removal_amount < bundle.addition_amount) return validation_err(report_node, ErrorCode::MintingCoin);
  if (bundle.removal_amount - bundle.addition_amount < bundle.reserve_fee) {
    return validation_err(report_node, ErrorCode::ReserveFeeConditionFailed);
  }
  // The bounds must leave room between them: a before-height of 100 with a minimum of 100 fails,
  // while 101 with 100 passes.
  if (bundle.before_height_absolute && *bundle.before_height_absolute <= bundle.height_absolute) {
    return validation_err(report_node, ErrorCode::ImpossibleHeightAbsoluteConstraints);
  }
  if (bundle.before_seconds_absolute && *bundle.before_seconds_absolute <= bundle.seconds_absolute) {
    return validation_err(report_node, ErrorCode::ImpossibleSecondsAbsoluteConstraints);
  }
  for (NodePtr n : state.assert_concurrent_spend) {
    if (!state.spent_coins.contains(atom32(a, n))) return validation_err(n, ErrorCode::AssertConcurrentSpendFailed);
  }
  // The set is built only if some spend asks for it. Several coins may share a puzzle hash, and
  // one occurrence is enough.
  if (!state.assert_concurrent_puzzle.empty()) {
    Hash32Set puzzles;
    puzzles.reserve(state.spent_puzzles.size());
    for (NodePtr n : state.spent_puzzles) puzzles.insert(atom32(a, n));
    for (NodePtr n : state.assert_concurrent_puzzle) {
      if (!puzzles.contains(atom32(a, n))) return validation_err(n, ErrorCode::AssertConcurrentPuzzleFailed);
    }
  }
  if (!state.assert_coin.empty()) {
    Hash32Set ids;
    ids.reserve(state.announce_coin.size());
    // An announcement's id is the SHA-256 of the announcing coin's id followed by the message.
    // Assertions name that id, so an equal message from another coin does not satisfy them.
    for (const auto& [spend_index, msg] : state.announce_coin) {
      zarn::Sha256 h;
      h.update(bundle.spends[spend_index].coin_id);
      h.update(a.atom(msg));
      ids.insert(h.finalize());
    }
    for (NodePtr n : state.assert_coin) {
      if (!ids.contains(atom32(a, n))) return validation_err(n, ErrorCode::AssertCoinAnnouncementFailed);
    }
  }
  for (uint32_t i : state.assert_ephemeral) {
    if (!is_ephemeral(a, i, state.spent_coins, bundle.spends)) {
      return validation_err(bundle.spends[i].parent_id, ErrorCode::AssertEphemeralFailed);
    }
  }
  // Applied only under this flag, and independently of whether the spend asserted that it is
  // ephemeral.
  if (flags & NO_RELATIVE_CONDITIONS_ON_EPHEMERAL) {
    for (uint32_t i : state.spends_with_relative_conditions) {
      if (is_ephemeral(a, i, state.spent_coins, bundle.spends)) {
        return validation_err(bundle.spends[i].parent_id, ErrorCode::EphemeralRelativeCondition);
      }
    }
  }
  if (!state.assert_puzzle.empty()) {
    Hash32Set ids;
    ids.reserve(state.announce_puzzle.size());
    // Same scheme with the puzzle hash in place of the coin id, so any spend of that puzzle in the
    // bundle can supply the announcement.
    for (const auto& [ph, msg] : state.announce_puzzle) {
      zarn::Sha256 h;
      h.update(atom32(a, ph));
      h.update(a.atom(msg));
      ids.insert(h.finalize());
    }
    for (NodePtr n : state.assert_puzzle) {
      if (!ids.contains(atom32(a, n))) return validation_err(n, ErrorCode::AssertPuzzleAnnouncementFailed);
    }
  }
  return zarn::Ok{};
}

// The template bodies live in this source file, so other source files can link only against the
// instantiations listed here. A new visitor needs its own line, and one for parse_conditions too
// if that is called with it.
#define ZARN_INSTANTIATE_VISITOR(V)                                                                           \
  template ValidationResult<NodeSpendBundleConditions> parse_spends<V>(const Allocator&, NodePtr, uint64_t,   \
                                                                       uint32_t);                             \
  template ValidationStatus process_spend<V>(const Allocator&, NodeSpendBundleConditions&, ParseState&,       \
                                             NodePtr, NodePtr, NodePtr, NodePtr, uint32_t, uint64_t&);
ZARN_INSTANTIATE_VISITOR(NoOpVisitor)
ZARN_INSTANTIATE_VISITOR(EligibilityVisitor)
#undef ZARN_INSTANTIATE_VISITOR
template ValidationStatus parse_conditions<EligibilityVisitor>(const Allocator&, NodeSpendBundleConditions&,
                                                               ParseState&, NodeSpend, NodePtr, uint32_t, uint64_t&,
                                                               EligibilityVisitor::State&);

}  // namespace zarn::consensus
