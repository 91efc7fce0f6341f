/*
 * Converts between atoms and blst's points and scalars. Reading decompresses to affine form,
 * checks group membership and then widens to the projective type that the operators compute with;
 * writing compresses the point into a new atom. Scalars are made from integers already reduced by
 * the group order.
 */
#include "curve_points.h"

#include <gmp.h>

namespace veriz {

NodeResult new_g1(Allocator& a, const blst_p1& point) {
  uint8_t out[48];
  blst_p1_compress(out, &point);
  return a.new_atom(out);
}

NodeResult new_g2(Allocator& a, const blst_p2& point) {
  uint8_t out[96];
  blst_p2_compress(out, &point);
  return a.new_atom(out);
}

EvalOr<blst_p1> g1(const Allocator& arena, NodePtr n) {
  // Non-negative node handles are pairs and negative ones are atoms.
  if (n >= 0) return eval_err(n, "pair found, expected G1 point");
  auto bytes = arena.atom(n);
  if (bytes.size() != 48) return eval_err(n, "atom is not G1 size, 48 bytes");
  blst_p1_affine a;
  if (blst_p1_uncompress(&a, bytes.data()) != BLST_SUCCESS || !blst_p1_affine_in_g1(&a))
    return eval_err(n, "atom is not a G1 point");
  blst_p1 p;
  blst_p1_from_affine(&p, &a);
  return p;
}

EvalOr<blst_p2> g2(const Allocator& arena, NodePtr n) {
  if (n >= 0) return eval_err(n, "pair found, expected G2 point");
  auto bytes = arena.atom(n);
  if (bytes.size() != 96) return eval_err(n, "atom is not G2 size, 96 bytes");
  blst_p2_affine a;
  if (blst_p2_uncompress(&a, bytes.data()) != BLST_SUCCESS || !blst_p2_affine_in_g2(&a))
    return eval_err(n, "atom is not a G2 point");
  blst_p2 p;
  blst_p2_from_affine(&p, &a);
  return p;
}

blst_scalar int_to_bls_scalar(const Number& n) {
  const Number& r = group_order();
  Number m;
  mpz_abs(m.raw(), n.raw());
  if (mpz_sizeinbase(m.raw(), 256) > 32) fatal("int_to_bls_scalar: magnitude above 32 bytes");
  if (mpz_cmp(m.raw(), r.raw()) >= 0) fatal("int_to_bls_scalar: scalar not below the group order");
  // For n = -1 this yields r - 1. Zero is left out because r - 0 would not be below r.
  if (n.sign() < 0 && m.sign() != 0) mpz_sub(m.raw(), r.raw(), m.raw());
  uint8_t le[32] = {};
  size_t count = 0;
  // Exports the least significant byte first; shorter values leave the zeroed upper bytes of `le`
  // in place.
  mpz_export(le, &count, -1, 1, 0, 0, m.raw());
  blst_scalar s;
  blst_scalar_from_lendian(&s, le);
  return s;
}

}  // namespace veriz
