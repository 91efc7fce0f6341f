// BLS12-381 points as atoms, for the curve operators: an argument read as a G1 or G2 point, a point
// written back as its compressed atom, and a group-order integer as blst's scalar. blst's types
// stay in the sources of veriz; its public headers never show them.
#pragma once

#include <blst.h>

#include "veriz/allocator.h"
#include "veriz/op_utils.h"

namespace veriz {

// The compressed form (48 or 96 bytes) of `point`, as a new atom of `a`.
NodeResult new_g1(Allocator& a, const blst_p1& point);
NodeResult new_g2(Allocator& a, const blst_p2& point);

// Atom `n` decompressed and checked to lie in the group. A pair, an atom of another size, or bytes
// that are not a point of the group are an EvalErr at `n` ("pair found, expected G1 point", "atom
// is not G1 size, 48 bytes", "atom is not a G1 point", and the same for G2).
EvalOr<blst_p1> g1(const Allocator& arena, NodePtr n);
EvalOr<blst_p2> g2(const Allocator& arena, NodePtr n);

// The scalar |n| (little-endian, at most 32 bytes, below r), negated mod r when n < 0. Anything
// else is a fatal internal error: callers pass the result of reduce_mod_group_order.
blst_scalar int_to_bls_scalar(const Number& n);

}  // namespace veriz
