/*
 * Turns an operator atom into a call of the function that implements it. Two macro lists of
 * opcode, name and function are expanded at compile time into four 256-entry tables of function
 * pointers, one per combination of division flavour and Bls availability, and into one table of
 * names. dispatch_op picks a table from the flags and the operator set, tries the two 4-byte
 * opcodes when their flag is on, and hands what is left to unknown_operator. The name lookup
 * consults no flags.
 */
#include "veriz/zarn_dialect.h"

#include <array>

#include "veriz/core_ops.h"
#include "veriz/more_ops.h"
#include "veriz/op_utils.h"

namespace veriz {

namespace {

// The one-byte operators: opcode, the name their error texts begin with, operator. Opcode 19 is
// listed with op_div_deprecated; ENABLE_FIXED_DIV swaps in op_div. 1, 2 and 36 are keywords;
// 15, 28 and 31 are unassigned.
#define VERIZ_BASE_OPERATORS(X)             \
  X(3, "i", op_if)                          \
  X(4, "c", op_cons)                        \
  X(5, "f", op_first)                       \
  X(6, "r", op_rest)                        \
  X(7, "l", op_listp)                       \
  X(8, "", op_raise)                        \
  X(9, "=", op_eq)                          \
  X(10, ">s", op_gr_bytes)                  \
  X(11, "sha256", op_sha256)                \
  X(12, "substr", op_substr)                \
  X(13, "strlen", op_strlen)                \
  X(14, "concat", op_concat)                \
  X(16, "+", op_add)                        \
  X(17, "-", op_subtract)                   \
  X(18, "*", op_multiply)                   \
  X(19, "/", op_div_deprecated)             \
  X(20, "divmod", op_divmod)                \
  X(21, ">", op_gr)                         \
  X(22, "ash", op_ash)                      \
  X(23, "lsh", op_lsh)                      \
  X(24, "logand", op_logand)                \
  X(25, "logior", op_logior)                \
  X(26, "logxor", op_logxor)                \
  X(27, "lognot", op_lognot)                \
  X(29, "", op_point_add)                   \
  X(30, "pubkey_for_exp", op_pubkey_for_exp) \
  X(32, "not", op_not)                      \
  X(33, "", op_any)                         \
  X(34, "", op_all)

// Opcodes 48 to 61: only inside a guard opened with the Bls set, or with
// ENABLE_BLS_OPS_OUTSIDE_GUARD.
#define VERIZ_BLS_OPERATORS(X)                          \
  X(48, "coinid", op_coinid)                            \
  X(49, "", op_g1_subtract)                             \
  X(50, "g1_multiply", op_g1_multiply)                  \
  X(51, "g1_negate", op_g1_negate)                      \
  X(52, "", op_g2_add)                                  \
  X(53, "", op_g2_subtract)                             \
  X(54, "g2_multiply", op_g2_multiply)                  \
  X(55, "g2_negate", op_g2_negate)                      \
  X(56, "g1_map", op_g1_map)                            \
  X(57, "g2_map", op_g2_map)                            \
  X(58, "bls_pairing_identity", op_bls_pairing_identity) \
  X(59, "bls_verify", op_bls_verify)                    \
  X(60, "modpow", op_modpow)                            \
  X(61, "mod", op_mod)

constexpr uint8_t kDivOpcode = 19;

using OpTable = std::array<OpFn, 256>;

// Slots without an operator stay null from the value-initialised array, and dispatch_op relies on
// that to send their opcodes to unknown_operator. With bls false, opcode 48 is such a slot.
constexpr OpTable make_table(bool fixed_div, bool bls) {
  OpTable t{};
#define VERIZ_SET_ENTRY(code, name, fn) t[code] = &fn;
  VERIZ_BASE_OPERATORS(VERIZ_SET_ENTRY)
  if (bls) {
    VERIZ_BLS_OPERATORS(VERIZ_SET_ENTRY)
  }
#undef VERIZ_SET_ENTRY
  // This must come after the base list, which has just stored op_div_deprecated in the same slot
  // and would otherwise win.
  if (fixed_div) t[kDivOpcode] = &op_div;
  return t;
}

// Indexed by (ENABLE_FIXED_DIV ? 2 : 0) + (opcodes 48 to 61 available ? 1 : 0).
constexpr std::array<OpTable, 4> kTables = {make_table(false, false), make_table(false, true),
                                             make_table(true, false), make_table(true, true)};

// Unlisted opcodes keep an empty view, so a caller cannot tell them from listed ones whose name is
// empty, such as 8.
constexpr std::array<std::string_view, 256> make_names() {
  std::array<std::string_view, 256> t{};
#define VERIZ_SET_NAME(code, name, fn) t[code] = name;
  VERIZ_BASE_OPERATORS(VERIZ_SET_NAME)
  VERIZ_BLS_OPERATORS(VERIZ_SET_NAME)
#undef VERIZ_SET_NAME
  return t;
}
constexpr std::array<std::string_view, 256> kNames = make_names();

}  // namespace

EvalResult ZarnDialect::dispatch_op(Allocator& a, NodePtr op, NodePtr args, uint64_t max_cost,
                                    OperatorSet set) const {
  const std::span<const uint8_t> b = a.atom(op);
  if (b.size() == 1) {
    const bool bls = set == OperatorSet::Bls || (flags_ & KespFlags::ENABLE_BLS_OPS_OUTSIDE_GUARD);
    // With ENABLE_FIXED_DIV set and the Bls set in force this is 2 + 1 = 3, the table from
    // make_table(true, true); the order of kTables must match this sum.
    const size_t table = ((flags_ & KespFlags::ENABLE_FIXED_DIV) ? 2 : 0) + (bls ? 1 : 0);
    // A null slot does not return here: control falls out of the branch to unknown_operator at the
    // end.
    if (OpFn fn = kTables[table][b[0]]) return fn(a, args, max_cost);
  } else if (b.size() == 4 && (flags_ & KespFlags::ENABLE_SECP_OPS)) {
    const uint32_t code = static_cast<uint32_t>(u64_from_be_bytes(b));
    if (code == kSecp256k1VerifyOpcode) return op_secp256k1_verify(a, args, max_cost);
    if (code == kSecp256r1VerifyOpcode) return op_secp256r1_verify(a, args, max_cost);
  }
  return unknown_operator(a, op, args, flags_, max_cost);
}

// NO_UNKNOWN_OPS makes an unrecognised operator fail with the op node as the culprit, without
// looking at its arguments; otherwise op_unknown gives the result.
EvalResult ZarnDialect::unknown_operator(Allocator& a, NodePtr op, NodePtr args, uint32_t flags,
                                         uint64_t max_cost) {
  if (flags & KespFlags::NO_UNKNOWN_OPS) return eval_err(op, "unimplemented operator");
  return op_unknown(a, op, args, max_cost);
}

// Names an opcode whether or not the current flags would let it run, and gives an empty view for
// other lengths, unlisted codes and operators listed without a name.
std::string_view operator_name(std::span<const uint8_t> op) noexcept {
  if (op.size() == 1) return kNames[op[0]];
  if (op.size() == 4) {
    const uint32_t code = static_cast<uint32_t>(u64_from_be_bytes(op));
    if (code == kSecp256k1VerifyOpcode) return "secp256k1_verify";
    if (code == kSecp256r1VerifyOpcode) return "secp256r1_verify";
  }
  return {};
}

}  // namespace veriz
