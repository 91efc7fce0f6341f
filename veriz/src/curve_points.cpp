#include "curve_points.h"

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

}  // namespace veriz
