/*
 * Evaluates the list operators, byte equality, raise, and operator atoms that have no behaviour of
 * their own. Where the argument count is fixed, take_args unpacks the list; op_unknown instead
 * walks it pair by pair. A successful result carries its cost next to the node. The budget is
 * consulted in op_unknown alone; the other functions return a cost that they have not tested.
 */
#include "veriz/core_ops.h"

#include <algorithm>

#include "veriz/op_utils.h"

namespace veriz {

EvalResult op_if(Allocator& a, NodePtr args, uint64_t) {
  ZARN_TRY(v, take_args<3>(a, args, "i"));
  // A pair or a non-empty atom is true, so a single zero byte counts as true and the empty atom is
  // the one false value.
  const bool chosen_then = is_pair(v[0]) || a.atom_len(v[0]) != 0;
  return CostedNode{kIfCost, chosen_then ? v[1] : v[2]};
}

EvalResult op_cons(Allocator& a, NodePtr args, uint64_t) {
  ZARN_TRY(v, take_args<2>(a, args, "c"));
  ZARN_TRY(p, a.new_pair(v[0], v[1]));
  return CostedNode{kConsCost, p};
}

EvalResult op_first(Allocator& a, NodePtr args, uint64_t) {
  ZARN_TRY(v, take_args<1>(a, args, "f"));
  if (is_atom(v[0])) return eval_err(v[0], "first of non-cons");
  return CostedNode{kFirstCost, a.node_view(v[0]).first};
}

EvalResult op_rest(Allocator& a, NodePtr args, uint64_t) {
  ZARN_TRY(v, take_args<1>(a, args, "r"));
  if (is_atom(v[0])) return eval_err(v[0], "rest of non-cons");
  return CostedNode{kRestCost, a.node_view(v[0]).rest};
}

EvalResult op_listp(Allocator& a, NodePtr args, uint64_t) {
  ZARN_TRY(v, take_args<1>(a, args, "l"));
  return CostedNode{kListpCost, is_pair(v[0]) ? kOne : kNil};
}

EvalResult op_raise(Allocator& a, NodePtr args, uint64_t) {
  // The count error is only used to decide what the raise points at; its text is never shown.
  auto v = take_args<1>(a, args, "");
  // A lone atom argument becomes the node the error points at; a pair, or any other argument
  // count, makes it point at the whole list.
  if (v.ok() && is_atom((*v)[0])) return eval_err((*v)[0], "kesp raise");
  return eval_err(args, "kesp raise");
}

EvalResult op_eq(Allocator& a, NodePtr args, uint64_t) {
  ZARN_TRY(v, take_args<2>(a, args, "="));
  ZARN_TRY(s0, arg_as_atom(a, v[0], "="));
  ZARN_TRY(s1, arg_as_atom(a, v[1], "="));
  const bool eq = s0.size() == s1.size() && std::equal(s0.begin(), s0.end(), s1.begin());
  return CostedNode{kEqBaseCost + kEqCostPerByte * (s0.size() + s1.size()), eq ? kOne : kNil};
}

EvalResult op_unknown(Allocator& a, NodePtr op, NodePtr args, uint64_t max_cost) {
  const std::span<const uint8_t> b = a.atom(op);
  const size_t len = b.size();
  unsigned cost_class;
  uint64_t multiplier;
  // One-byte operators are taken first, so the prefix test below can read b[1] once it has ruled
  // out an empty atom.
  if (len == 1) {
    cost_class = b[0] >> 6;
    multiplier = 1;
  } else if (len == 0 || (b[0] == 0xff && b[1] == 0xff)) {
    return eval_err(op, "reserved operator");
  } else if (len > 5) {
    return eval_err(op, "invalid operator");
  } else {
    cost_class = b[len - 1] >> 6;
    // The bytes before the last form a big-endian number: 00 01 80 gives multiplier 2 and, from
    // 0x80 >> 6, cost class 2.
    multiplier = u64_from_be_bytes(b.first(len - 1)) + 1;
  }

  // All sums and products below are unsigned 64-bit and wrap: the charge is defined that way.
  uint64_t cost = 0;
  switch (cost_class) {
    case 0:
      cost = kUnknownClass0Cost;
      break;
    case 1:
    case 3: {
      const bool c1 = cost_class == 1;
      cost = c1 ? kUnknownClass1Base : kUnknownClass3Base;
      const uint64_t per_arg = c1 ? kUnknownClass1PerArg : kUnknownClass3PerArg;
      const uint64_t per_byte = c1 ? kUnknownClass1PerByte : kUnknownClass3PerByte;
      for (NodePtr it = args; is_pair(it);) {
        NodeView v = a.node_view(it);
        ZARN_TRY(l, arg_atom_len(a, v.first, "unknown op"));
        cost += per_arg + per_byte * l;
        ZARN_CHECK(check_cost(cost, max_cost));
        it = v.rest;
      }
      break;
    }
    default: {
      cost = kUnknownClass2Base;
      uint64_t total = 0;
      bool first = true;
      for (NodePtr it = args; is_pair(it);) {
        NodeView v = a.node_view(it);
        ZARN_TRY(l32, arg_atom_len(a, v.first, "unknown op"));
        const uint64_t l = l32;
        if (!first) {
          // Prices a growing product. For lengths 2, 3 and 4 the second argument adds 5 linear
          // bytes and 2 * 3 square units, the third 9 linear bytes and 5 * 4 square units.
          cost += kUnknownClass2PerArg + kUnknownClass2PerByte * (total + l) +
                  total * l / kUnknownClass2SquareDivider;
          ZARN_CHECK(check_cost(cost, max_cost));
        }
        first = false;
        total += l;
        it = v.rest;
      }
      break;
    }
  }
  // For class 0 and for lists too short to reach a check in the loops, this is the sole budget
  // test; it precedes the multiplier.
  ZARN_CHECK(check_cost(cost, max_cost));
  const uint64_t charge = cost * multiplier;
  if (charge >= (uint64_t{1} << 32)) return eval_err(op, "invalid operator");
  return CostedNode{charge, kNil};
}

}  // namespace veriz
