// Spend processing: walking a generator's spend list, the condition loop with its costs and
// effects, the spend visitors, and the bundle-level checks.
//
// Results refer to nodes of the Allocator of the run that produced them; convert them before
// dropping that arena.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "zarn/consensus/condition_opcodes.h"
#include "zarn/consensus/hash_index.h"
#include "zarn/consensus/validation_error.h"

namespace zarn::consensus {

__extension__ typedef unsigned __int128 uint128_t;

// Bits of NodeSpend::flags.
inline constexpr uint32_t ELIGIBLE_FOR_DEDUP = 0x1;
inline constexpr uint32_t HAS_RELATIVE_CONDITION = 0x2;
inline constexpr uint32_t ELIGIBLE_FOR_FF = 0x4;

// One CREATE_COIN output. Two outputs are the same output when puzzle hash and amount agree,
// whatever their hints.
struct NewCoin {
  Hash32 puzzle_hash{};
  uint64_t amount = 0;
  NodePtr hint = veriz::kNil;
};

// The outputs of one spend, in condition order, without duplicates.
class NewCoinSet {
  // Most spends create a few outputs: that many are compared one by one (a bounded scan, so no
  // choice of outputs makes it slow), and the keyed index is built only for larger sets.
  static constexpr size_t kLinearOutputs = 8;

 public:
  // False (and nothing added) when an equal output is already present.
  bool insert(const NewCoin& coin);
  bool contains(std::span<const uint8_t> puzzle_hash, uint64_t amount) const;
  size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }
  std::vector<NewCoin>::const_iterator begin() const noexcept { return items_.begin(); }
  std::vector<NewCoin>::const_iterator end() const noexcept { return items_.end(); }
  const std::vector<NewCoin>& items() const noexcept { return items_; }

 private:
  std::vector<NewCoin> items_;
  HashIndex index_;
};

using AggSigList = std::vector<std::pair<NodePtr, NodePtr>>;  // (public key, message)

// The fields of a spend's result and of a bundle's, in record order, as X(name, node form, owned
// form). The node form refers to nodes of the run's arena (NodeSpend, NodeSpendBundleConditions);
// the owned form is the self-contained record of spend_bundle_conditions.h (zarn::Spend,
// zarn::SpendBundleConditions). Both structs and the conversion between them are generated from
// these lists, so a field added here is added to all three.
#define ZARN_SPEND_FIELDS(X)                                                      \
  X(coin_id, Hash32, Bytes32)                                                     \
  X(parent_id, NodePtr, Bytes32)                                                  \
  X(puzzle_hash, NodePtr, Bytes32)                                                \
  X(coin_amount, uint64_t, uint64_t)                                              \
  X(height_relative, std::optional<uint32_t>, std::optional<uint32_t>)            \
  X(seconds_relative, std::optional<uint64_t>, std::optional<uint64_t>)           \
  X(before_height_relative, std::optional<uint32_t>, std::optional<uint32_t>)     \
  X(before_seconds_relative, std::optional<uint64_t>, std::optional<uint64_t>)    \
  X(birth_height, std::optional<uint32_t>, std::optional<uint32_t>)               \
  X(birth_seconds, std::optional<uint64_t>, std::optional<uint64_t>)              \
  X(create_coin, NewCoinSet, CreatedCoins)                                        \
  X(agg_sig_me, AggSigList, AggSigPairs)                                          \
  X(agg_sig_parent, AggSigList, AggSigPairs)                                      \
  X(agg_sig_puzzle, AggSigList, AggSigPairs)                                      \
  X(agg_sig_amount, AggSigList, AggSigPairs)                                      \
  X(agg_sig_puzzle_amount, AggSigList, AggSigPairs)                               \
  X(agg_sig_parent_amount, AggSigList, AggSigPairs)                               \
  X(agg_sig_parent_puzzle, AggSigList, AggSigPairs)                               \
  X(flags, uint32_t, uint32_t)

#define ZARN_SPEND_BUNDLE_FIELDS(X)                                               \
  X(spends, std::vector<NodeSpend>, std::vector<Spend>)                           \
  X(reserve_fee, uint64_t, uint64_t)                                              \
  X(height_absolute, uint32_t, uint32_t)                                          \
  X(seconds_absolute, uint64_t, uint64_t)                                         \
  X(before_height_absolute, std::optional<uint32_t>, std::optional<uint32_t>)     \
  X(before_seconds_absolute, std::optional<uint64_t>, std::optional<uint64_t>)    \
  X(agg_sig_unsafe, AggSigList, AggSigPairs)                                      \
  X(cost, uint64_t, uint64_t)                                                     \
  X(removal_amount, uint128_t, u128)                                              \
  X(addition_amount, uint128_t, u128)

#define ZARN_NODE_FIELD_(name, node, owned) node name{};

struct NodeSpend {
  ZARN_SPEND_FIELDS(ZARN_NODE_FIELD_)

  NodeSpend(NodePtr parent, uint64_t amount, NodePtr puzzle, const Hash32& id)
      : coin_id(id), parent_id(parent), puzzle_hash(puzzle), coin_amount(amount) {}
};

struct NodeSpendBundleConditions {
  ZARN_SPEND_BUNDLE_FIELDS(ZARN_NODE_FIELD_)
};

#undef ZARN_NODE_FIELD_

// Bundle-wide bookkeeping of one run, consumed by validate_conditions. Node collections are kept
// in condition order (they are only ever checked element by element, so repeats are harmless).
struct ParseState {
  std::vector<std::pair<uint32_t, NodePtr>> announce_coin;  // (spend index, message)
  std::vector<std::pair<NodePtr, NodePtr>> announce_puzzle;  // (puzzle hash, message)
  std::vector<NodePtr> assert_coin;
  std::vector<NodePtr> assert_puzzle;
  std::vector<NodePtr> assert_concurrent_spend;
  std::vector<NodePtr> assert_concurrent_puzzle;
  Hash32Set spent_coins;  // item i is the coin id of spend i
  std::vector<NodePtr> spent_puzzles;
  std::vector<uint32_t> assert_ephemeral;
  std::vector<uint32_t> spends_with_relative_conditions;
};

// Per-spend hooks of the condition loop. A visitor is a type with a State and three static
// functions: new_spend (after the spend record is made), condition (after a condition is parsed,
// before it takes effect) and post_spend (after the last condition, before the spend is appended).
struct NoOpVisitor {
  struct State {};
  static State new_spend(NodeSpend&) { return {}; }
  static void condition(State&, NodeSpend&, const Condition&) {}
  static void post_spend(State&, const Allocator&, NodeSpend&) {}
};

// Computes ELIGIBLE_FOR_DEDUP and ELIGIBLE_FOR_FF.
struct EligibilityVisitor {
  struct State {
    uint32_t condition_count = 0;
  };
  static State new_spend(NodeSpend& spend);
  static void condition(State& state, NodeSpend& spend, const Condition& c);
  static void post_spend(State& state, const Allocator& a, NodeSpend& spend);
};

// Fails with (nil, CostExceeded) when cost > budget, else subtracts it.
ValidationStatus subtract_cost(uint64_t& budget, uint64_t cost);
// Sets HAS_RELATIVE_CONDITION and records the spend index, once per spend.
void mark_relative_condition(uint32_t& spend_flags, ParseState& state, uint32_t spend_index);
// Fails with (node, TooManyAnnouncements) when the budget is spent, else takes one.
ValidationStatus consume_announcement_budget(uint32_t& budget, NodePtr node);

// Walks the first element of `result` (the generator ROM's output) as the spend list, processes
// every spend with the shared `budget`, then validates the bundle (reporting `result` for its
// bundle-wide errors). `cost` is set to the condition costs charged.
template <typename V>
ValidationResult<NodeSpendBundleConditions> parse_spends(const Allocator& a, NodePtr result, uint64_t budget,
                                                         uint32_t flags);

// Checks one spend's coin, records it, and runs its condition loop; the finished spend is
// appended to bundle.spends.
template <typename V>
ValidationStatus process_spend(const Allocator& a, NodeSpendBundleConditions& bundle, ParseState& state,
                               NodePtr parent_id, NodePtr puzzle_hash, NodePtr amount, NodePtr conditions,
                               uint32_t flags, uint64_t& budget);

// The condition loop over `conditions` for `spend`, which is appended to bundle.spends first (and
// left there on a failure, when the bundle is of no further use).
template <typename V>
ValidationStatus parse_conditions(const Allocator& a, NodeSpendBundleConditions& bundle, ParseState& state,
                                  NodeSpend spend, NodePtr conditions, uint32_t flags, uint64_t& budget,
                                  typename V::State& visitor_state);

// Room to reserve for the spends of `list` (its length, bounded), and reserving it.
size_t spend_list_reserve(const Allocator& a, NodePtr list);
void reserve_spends(NodeSpendBundleConditions& bundle, ParseState& state, size_t n);

// The bundle-level checks, in their fixed order; the first failure is returned.
ValidationStatus validate_conditions(const Allocator& a, const NodeSpendBundleConditions& bundle, ParseState& state,
                                     NodePtr report_node, uint32_t flags);

// Whether spend `index` spends a coin that another spend of the bundle creates.
bool is_ephemeral(const Allocator& a, uint32_t index, const Hash32Set& spent_coins,
                  const std::vector<NodeSpend>& spends);

#define ZARN_DECLARE_VISITOR(V)                                                                                  \
  extern template ValidationResult<NodeSpendBundleConditions> parse_spends<V>(const Allocator&, NodePtr, uint64_t, \
                                                                              uint32_t);                         \
  extern template ValidationStatus process_spend<V>(const Allocator&, NodeSpendBundleConditions&, ParseState&,    \
                                                    NodePtr, NodePtr, NodePtr, NodePtr, uint32_t, uint64_t&);
ZARN_DECLARE_VISITOR(NoOpVisitor)
ZARN_DECLARE_VISITOR(EligibilityVisitor)
#undef ZARN_DECLARE_VISITOR
// Only run_and_parse_puzzle, which makes its spend record itself, runs the loop on its own.
extern template ValidationStatus parse_conditions<EligibilityVisitor>(const Allocator&, NodeSpendBundleConditions&,
                                                                      ParseState&, NodeSpend, NodePtr, uint32_t,
                                                                      uint64_t&, EligibilityVisitor::State&);

}  // namespace zarn::consensus
