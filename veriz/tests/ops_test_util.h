// Helpers for the operator tests: building argument lists from hex, formatting results, and
// running one operator either directly or as a program through run_program.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "veriz/allocator.h"
#include "veriz/more_ops.h"
#include "veriz/op_utils.h"
#include "veriz/run_program.h"
#include "veriz/zarn_dialect.h"
#include "zarn/platform/hex.h"
#include "zarn/test/hex.h"

namespace veriz::ops_test {

using zarn::test::unhex;

inline NodePtr atom(Allocator& a, std::span<const uint8_t> bytes) { return *a.new_atom(bytes); }
inline NodePtr atom(Allocator& a, std::string_view h) {
  auto b = unhex(h);
  return atom(a, b);
}

// A nil-terminated list of the nodes.
inline NodePtr list(Allocator& a, const std::vector<NodePtr>& items) {
  NodePtr out = kNil;
  for (auto it = items.rbegin(); it != items.rend(); ++it) out = *a.new_pair(*it, out);
  return out;
}

// An argument from its text: hex for an atom, "L" for the one-element list (1).
inline NodePtr arg_node(Allocator& a, std::string_view text) {
  if (text == "L") return *a.new_pair(kOne, kNil);
  return atom(a, text);
}

// Atom hex, or "(first . rest)" for a pair.
inline std::string fmt(const Allocator& a, NodePtr n) {
  if (is_atom(n)) return zarn::hex_encode(a.atom(n));
  NodeView v = a.node_view(n);
  std::string out = "(";
  out += fmt(a, v.first);
  out += " . ";
  out += fmt(a, v.rest);
  out += ")";
  return out;
}

struct OpInfo {
  std::string_view name;
  OpFn fn;
  std::vector<uint8_t> opcode;  // the operator atom under the flags below
  uint32_t flags;
};

inline const OpInfo& op_info(std::string_view name) {
  constexpr uint32_t kExt = KespFlags::ENABLE_BLS_OPS_OUTSIDE_GUARD;
  constexpr uint32_t kSecp = KespFlags::ENABLE_SECP_OPS;
  constexpr uint32_t kFixed = KespFlags::ENABLE_FIXED_DIV;
  static const std::vector<OpInfo> table = {
      {"op_gr_bytes", op_gr_bytes, {10}, 0},
      {"op_sha256", op_sha256, {11}, 0},
      {"op_substr", op_substr, {12}, 0},
      {"op_strlen", op_strlen, {13}, 0},
      {"op_concat", op_concat, {14}, 0},
      {"op_add", op_add, {16}, 0},
      {"op_subtract", op_subtract, {17}, 0},
      {"op_multiply", op_multiply, {18}, 0},
      {"op_div", op_div, {19}, kFixed},
      {"op_div_deprecated", op_div_deprecated, {19}, 0},
      {"op_divmod", op_divmod, {20}, 0},
      {"op_gr", op_gr, {21}, 0},
      {"op_ash", op_ash, {22}, 0},
      {"op_lsh", op_lsh, {23}, 0},
      {"op_logand", op_logand, {24}, 0},
      {"op_logior", op_logior, {25}, 0},
      {"op_logxor", op_logxor, {26}, 0},
      {"op_lognot", op_lognot, {27}, 0},
      {"op_point_add", op_point_add, {29}, 0},
      {"op_pubkey_for_exp", op_pubkey_for_exp, {30}, 0},
      {"op_not", op_not, {32}, 0},
      {"op_any", op_any, {33}, 0},
      {"op_all", op_all, {34}, 0},
      {"op_coinid", op_coinid, {48}, kExt},
      {"op_g1_subtract", op_g1_subtract, {49}, kExt},
      {"op_g1_multiply", op_g1_multiply, {50}, kExt},
      {"op_g1_negate", op_g1_negate, {51}, kExt},
      {"op_g2_add", op_g2_add, {52}, kExt},
      {"op_g2_subtract", op_g2_subtract, {53}, kExt},
      {"op_g2_multiply", op_g2_multiply, {54}, kExt},
      {"op_g2_negate", op_g2_negate, {55}, kExt},
      {"op_g1_map", op_g1_map, {56}, kExt},
      {"op_g2_map", op_g2_map, {57}, kExt},
      {"op_bls_pairing_identity", op_bls_pairing_identity, {58}, kExt},
      {"op_bls_verify", op_bls_verify, {59}, kExt},
      {"op_modpow", op_modpow, {60}, kExt},
      {"op_mod", op_mod, {61}, kExt},
      {"op_secp256k1_verify", op_secp256k1_verify, {0x13, 0xd6, 0x1f, 0x00}, kSecp},
      {"op_secp256r1_verify", op_secp256r1_verify, {0x1c, 0x3a, 0x8f, 0x00}, kSecp},
  };
  for (const OpInfo& o : table)
    if (o.name == name) return o;
  ADD_FAILURE() << "no operator " << name;
  return table[0];
}

// The outcome of one operator call, in comparable form.
struct Outcome {
  bool ok = false;
  std::string result;  // fmt of the result node
  uint64_t cost = 0;
  std::string error;  // the message
  NodePtr error_node = kNil;
};

inline Outcome outcome(const Allocator& a, const EvalResult& r) {
  Outcome o;
  o.ok = r.ok();
  if (r.ok()) {
    o.result = fmt(a, r->node);
    o.cost = r->cost;
  } else {
    o.error = r.error().message;
    o.error_node = r.error().node;
  }
  return o;
}

// Runs (op (q . arg1) (q . arg2) ...) through run_program with the operator's flags, giving the
// operator exactly `op_budget` (the interpreter charges 1 + 20 per quoted argument first).
// Returns the operator's own cost on success.
inline Outcome run_as_program(Allocator& a, const OpInfo& info, const std::vector<NodePtr>& args,
                              uint64_t op_budget) {
  std::vector<NodePtr> form;
  form.push_back(atom(a, info.opcode));
  for (NodePtr n : args) form.push_back(*a.new_pair(kOne, n));
  NodePtr program = list(a, form);
  uint64_t overhead = 1 + 20 * args.size();
  uint64_t max_cost = op_budget >= UINT64_MAX - overhead ? 0 : op_budget + overhead;
  Outcome o = outcome(a, run_program(a, ZarnDialect(info.flags), program, kNil, max_cost));
  if (o.ok) o.cost -= overhead;
  return o;
}

}  // namespace veriz::ops_test
