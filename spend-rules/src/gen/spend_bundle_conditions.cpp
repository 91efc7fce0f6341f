/*
 * Converts conditions that refer to arena nodes into a form that owns its bytes. The field-list
 * macros expand to one owned_field call per field, which picks the conversion from the field's
 * node type at compile time. The spend list is itself a field, so owned_field and the per-spend
 * to_owned call each other.
 */
#include "zarn/consensus/gen/spend_bundle_conditions.h"

#include <type_traits>
#include <utility>

namespace zarn::consensus {
namespace {

Spend to_owned(const NodeSpend& spend, const Allocator& a);

// The owned form of one field, by its node form. Fields of the same type in both forms are copied.
template <typename Owned, typename Node>
Owned owned_field(const Node& value, const Allocator& a) {
  if constexpr (std::is_same_v<Node, Owned>) {
    return value;
  } else if constexpr (std::is_same_v<Node, Hash32>) {
    return Owned(value);
  } else if constexpr (std::is_same_v<Node, NodePtr>) {
    return Owned::from_atom(a.atom(value));
  } else if constexpr (std::is_same_v<Node, AggSigList>) {
    AggSigPairs out;
    out.reserve(value.size());
    for (const auto& [key, message] : value) {
      out.emplace_back(Bytes48::from_atom(a.atom(key)), Bytes::from_slice(a.atom(message)));
    }
    return out;
  } else if constexpr (std::is_same_v<Node, NewCoinSet>) {
    CreatedCoins out;
    out.reserve(value.size());
    for (const NewCoin& c : value) {
      std::optional<Bytes> hint;
      // The nil handle means no hint, and becomes an absent optional, not an empty byte string.
      if (c.hint != a.nil()) hint = Bytes::from_slice(a.atom(c.hint));
      out.emplace_back(Bytes32(c.puzzle_hash), c.amount, std::move(hint));
    }
    return out;
  } else {
    // A field of a node type not handled above fails to compile here.
    static_assert(std::is_same_v<Node, std::vector<NodeSpend>>);
    Owned out;
    out.reserve(value.size());
    for (const NodeSpend& s : value) out.push_back(to_owned(s, a));
    return out;
  }
}

// Expands only where in, out and a are in scope under these names.
#define ZARN_CONVERT_FIELD_(name, node, owned) out.name = owned_field<owned>(in.name, a);

Spend to_owned(const NodeSpend& in, const Allocator& a) {
  Spend out;
  ZARN_SPEND_FIELDS(ZARN_CONVERT_FIELD_)
  return out;
}

}  // namespace

SpendBundleConditions to_owned(NodeSpendBundleConditions&& conditions, const Allocator& a) {
  // The macro reads through this const reference, so the source is reset only after each field is
  // converted.
  const NodeSpendBundleConditions& in = conditions;
  SpendBundleConditions out;
  ZARN_SPEND_BUNDLE_FIELDS(ZARN_CONVERT_FIELD_)
  conditions = NodeSpendBundleConditions{};
  return out;
}

#undef ZARN_CONVERT_FIELD_

}  // namespace zarn::consensus
