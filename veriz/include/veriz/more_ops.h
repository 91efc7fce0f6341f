// The machine's integer, bit, truth-value, string, hash, curve and signature operators.
//
// Every operator takes the run's arena, the evaluated argument list and the budget left to it
// (max_cost), and returns the cost it charges with its result node, or an EvalErr whose text is
// exact. Costs are computed from the argument atoms' stored lengths plus 10 per result byte.
// Where an operator compares a partial cost with max_cost, exceeding it fails "cost exceeded"
// with node nil; otherwise the interpreter checks the returned cost against its own limit.
#pragma once

#include <cstdint>

#include "veriz/allocator.h"
#include "veriz/node.h"

namespace veriz {

#define VERIZ_OP(name) EvalResult name(Allocator& a, NodePtr args, uint64_t max_cost)

// Integers and bits.
VERIZ_OP(op_add);             // 16 "+"
VERIZ_OP(op_subtract);        // 17 "-"
VERIZ_OP(op_multiply);        // 18 "*"
VERIZ_OP(op_div);             // 19 "/" with ENABLE_FIXED_DIV
VERIZ_OP(op_div_deprecated);  // 19 "/" without it: refuses negative operands
VERIZ_OP(op_divmod);          // 20 "divmod"
VERIZ_OP(op_gr);              // 21 ">"
VERIZ_OP(op_ash);             // 22 "ash"
VERIZ_OP(op_lsh);             // 23 "lsh"
VERIZ_OP(op_logand);          // 24 "logand"
VERIZ_OP(op_logior);          // 25 "logior"
VERIZ_OP(op_logxor);          // 26 "logxor"
VERIZ_OP(op_lognot);          // 27 "lognot"
VERIZ_OP(op_not);             // 32 "not"
VERIZ_OP(op_any);             // 33
VERIZ_OP(op_all);             // 34
VERIZ_OP(op_modpow);          // 60 "modpow" (extension set)
VERIZ_OP(op_mod);             // 61 "mod" (extension set)

// Strings, hashing and the base set's G1 operators.
VERIZ_OP(op_gr_bytes);        // 10 ">s"
VERIZ_OP(op_sha256);          // 11 "sha256"
VERIZ_OP(op_substr);          // 12 "substr"
VERIZ_OP(op_strlen);          // 13 "strlen"
VERIZ_OP(op_concat);          // 14 "concat"
VERIZ_OP(op_point_add);       // 29
VERIZ_OP(op_pubkey_for_exp);  // 30 "pubkey_for_exp"
VERIZ_OP(op_coinid);          // 48 "coinid" (extension set)

// BLS12-381 extension set.
VERIZ_OP(op_g1_subtract);           // 49
VERIZ_OP(op_g1_multiply);           // 50 "g1_multiply"
VERIZ_OP(op_g1_negate);             // 51 "g1_negate"
VERIZ_OP(op_g2_add);                // 52
VERIZ_OP(op_g2_subtract);           // 53
VERIZ_OP(op_g2_multiply);           // 54 "g2_multiply"
VERIZ_OP(op_g2_negate);             // 55 "g2_negate"
VERIZ_OP(op_g1_map);                // 56 "g1_map"
VERIZ_OP(op_g2_map);                // 57 "g2_map"
VERIZ_OP(op_bls_pairing_identity);  // 58 "bls_pairing_identity"
VERIZ_OP(op_bls_verify);            // 59 "bls_verify"

// ECDSA over prehashed 32-byte digests (ENABLE_SECP_OPS).
VERIZ_OP(op_secp256k1_verify);  // 0x13d61f00, cost 1,300,000
VERIZ_OP(op_secp256r1_verify);  // 0x1c3a8f00, cost 1,850,000

#undef VERIZ_OP

}  // namespace veriz
