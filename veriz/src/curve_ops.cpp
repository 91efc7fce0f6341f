// BLS12-381 operators (blst): G1 addition and the public key for an exponent in the base set;
// subtraction, scalar multiplication, negation, hashing to the groups, the pairing-product test
// and augmented-scheme verification in the extension set.
#include <algorithm>
#include <array>
#include <string_view>
#include <type_traits>
#include <vector>

#include "curve_points.h"
#include "veriz/more_ops.h"
#include "veriz/op_utils.h"

namespace veriz {
namespace {

constexpr uint64_t kG1AddBase = 101094;
constexpr uint64_t kG1AddPerPoint = 1343980;
constexpr uint64_t kG2AddBase = 80000;
constexpr uint64_t kG2AddPerPoint = 1950000;
constexpr uint64_t kG1MultiplyBase = 705500;
constexpr uint64_t kG1MultiplyPerByte = 10;
constexpr uint64_t kG2MultiplyBase = 2100000;
constexpr uint64_t kG2MultiplyPerByte = 5;
constexpr uint64_t kG1NegateCost = 1396;
constexpr uint64_t kG2NegateCost = 2164;
constexpr uint64_t kG1MapBase = 195000;
constexpr uint64_t kG2MapBase = 815000;
constexpr uint64_t kMapPerByte = 4;
constexpr uint64_t kPairingBase = 3000000;
constexpr uint64_t kPairingPerPair = 1200000;
constexpr uint64_t kVerifyPerPair = 1200172;
constexpr uint64_t kVerifyPerByte = 4;
constexpr uint64_t kPubkeyForExpBase = 1326210;
constexpr uint64_t kPubkeyForExpPerByte = 38;
constexpr uint64_t kG1Bytes = 48;
constexpr uint64_t kG2Bytes = 96;

constexpr std::string_view kG1Dst = "BLS_SIG_BLS12381G1_XMD:SHA-256_SSWU_RO_AUG_";
constexpr std::string_view kG2Dst = "BLS_SIG_BLS12381G2_XMD:SHA-256_SSWU_RO_AUG_";

const uint8_t* bytes_of(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

zarn::Err<EvalErr> cost_exceeded() { return eval_err(kNil, "cost exceeded"); }

// Lets an operator finish in one return: the cost is attached if the atom was created, and
// otherwise the allocator's error is passed on.
EvalResult costed(NodeResult n, uint64_t cost) {
  if (!n.ok()) return zarn::Err(std::move(n).error());
  return CostedNode{cost, *n};
}

// The two groups behind one set of generic operators.
struct G1 {
  using Point = blst_p1;
  using Affine = blst_p1_affine;
  static constexpr uint64_t kSize = kG1Bytes;
  static EvalOr<Point> read(const Allocator& a, NodePtr n) { return g1(a, n); }
  static NodeResult write(Allocator& a, const Point& p) { return new_g1(a, p); }
  // The add_or_double form also handles two equal points, which the plain addition formula cannot,
  // so a list may repeat a point.
  static void add(Point* out, const Point* x, const Point* y) { blst_p1_add_or_double(out, x, y); }
  static void neg(Point* p) { blst_p1_cneg(p, true); }
  static void mult(Point* out, const Point* p, const uint8_t* s, size_t bits) { blst_p1_mult(out, p, s, bits); }
  // Decompression proves only that the point is on the curve. The second test is needed because
  // the curve also has points outside the prime-order group.
  static bool decodes(const uint8_t* b) {
    Affine aff;
    return blst_p1_uncompress(&aff, b) == BLST_SUCCESS && blst_p1_affine_in_g1(&aff);
  }
};

struct G2 {
  using Point = blst_p2;
  using Affine = blst_p2_affine;
  static constexpr uint64_t kSize = kG2Bytes;
  static EvalOr<Point> read(const Allocator& a, NodePtr n) { return g2(a, n); }
  static NodeResult write(Allocator& a, const Point& p) { return new_g2(a, p); }
  static void add(Point* out, const Point* x, const Point* y) { blst_p2_add_or_double(out, x, y); }
  static void neg(Point* p) { blst_p2_cneg(p, true); }
  static void mult(Point* out, const Point* p, const uint8_t* s, size_t bits) { blst_p2_mult(out, p, s, bits); }
  static bool decodes(const uint8_t* b) {
    Affine aff;
    return blst_p2_uncompress(&aff, b) == BLST_SUCCESS && blst_p2_affine_in_g2(&aff);
  }
};

// Adds (or, after the first, subtracts) every point of the list. `check_base` gives the
// extension operators' comparison of the base cost with the budget before any point is read.
template <typename G>
EvalResult fold_points(Allocator& a, NodePtr args, uint64_t max_cost, uint64_t base, uint64_t per_point,
                       bool subtract, bool check_base) {
  // Without check_base an empty list skips the budget entirely and yields the point at infinity
  // for the base cost plus the result charge.
  if (check_base && base > max_cost) return cost_exceeded();
  typename G::Point acc{};  // all-zero is the point at infinity
  uint64_t cost = base;
  bool first = true;
  NodePtr it = args;
  while (is_pair(it)) {
    NodeView v = a.node_view(it);
    it = v.rest;
    ZARN_TRY(p, G::read(a, v.first));
    cost += per_point;
    // The point is decoded before its cost is tested, so a malformed point is reported ahead of an
    // exceeded budget. Two G1 points reach 101094 + 2 * 1343980 = 2789054 here.
    ZARN_CHECK(check_cost(cost, max_cost));
    // Subtraction adds the negated point, so a list of p, q, r gives p - q - r, and a single point
    // comes back unchanged.
    if (subtract && !first) G::neg(&p);
    if (first) {
      acc = p;
    } else {
      G::add(&acc, &acc, &p);
    }
    first = false;
  }
  // The charge for the result's bytes joins after the last check_cost, so it is not compared with
  // max_cost here.
  return costed(G::write(a, acc), cost + kMallocCostPerByte * G::kSize);
}

template <typename G>
EvalResult multiply(Allocator& a, NodePtr args, uint64_t max_cost, std::string_view name, uint64_t base,
                    uint64_t per_byte) {
  ZARN_TRY(two, take_args<2>(a, args, name));
  // The argument count is judged before the budget, and the budget before the point is decoded.
  // This order decides which error a call with several faults reports.
  if (base > max_cost) return cost_exceeded();
  ZARN_TRY(p, G::read(a, two[0]));
  ZARN_TRY(k, arg_as_int(a, two[1], name));
  // Charged on the stored length of the scalar, before reduction: 32 bytes on G1 give 705500 + 10
  // * 32 = 705820, and padding bytes count too.
  uint64_t cost = base + per_byte * k.len;
  ZARN_CHECK(check_cost(cost, max_cost));
  // The reduction must come first, because int_to_bls_scalar aborts on a magnitude that is not
  // below the group order.
  blst_scalar s = int_to_bls_scalar(reduce_mod_group_order(k.value));
  typename G::Point out;
  // The group order is 255 bits long, so 255 bits cover every reduced scalar.
  G::mult(&out, &p, s.b, 255);
  return costed(G::write(a, out), cost + kMallocCostPerByte * G::kSize);
}

// Negation flips the y-selection bit of the encoding, after checking the point as fully as a read.
template <typename G>
EvalResult negate(Allocator& a, NodePtr args, std::string_view name, std::string_view atom_name,
                  const char* size_text, const char* invalid_text, uint64_t cost) {
  ZARN_TRY(one, take_args<1>(a, args, name));
  NodePtr arg = one[0];
  ZARN_TRY(bytes, arg_as_atom(a, arg, atom_name));
  if (bytes.size() != G::kSize) return eval_err(arg, size_text);
  // The size test above must come first, since decodes reads G::kSize bytes from a bare pointer.
  if (!G::decodes(bytes.data())) return eval_err(arg, invalid_text);
  // The top three bits of the first byte are the compressed, infinity and y-sign flags. Infinity
  // must have the sign flag clear, so flipping it would produce an invalid encoding; the argument
  // node itself is returned instead.
  if ((bytes[0] & 0xE0) == 0xC0) return CostedNode{cost, arg};  // infinity is its own negation
  std::array<uint8_t, G::kSize> out;
  std::copy(bytes.begin(), bytes.end(), out.begin());
  // The flip is made on a copy, which leaves the argument atom as it was. A first byte of 0x80
  // becomes 0xA0, and negating again restores it.
  out[0] ^= 0x20;
  return costed(a.new_atom(out), cost);
}

template <typename G>
EvalResult map_to_group(Allocator& a, NodePtr args, uint64_t max_cost, std::string_view name, uint64_t base,
                        std::string_view default_dst, bool check_message_cost) {
  ZARN_TRY(va, take_varargs<2>(a, args, name));
  // take_varargs caps the count at two, but an empty list has to be rejected here before
  // va.args[0] is read.
  if (va.count == 0) return eval_err(args, std::string(name) + " takes exactly 1 or 2 arguments");
  if (base > max_cost) return cost_exceeded();
  ZARN_TRY(msg, arg_as_atom(a, va.args[0], name));
  uint64_t cost = base + kMapPerByte * msg.size();
  // With this early test an exceeded budget is reported before the tag argument is looked at.
  // Without it, a tag that is a pair is reported first.
  if (check_message_cost) ZARN_CHECK(check_cost(cost, max_cost));
  std::span<const uint8_t> dst(bytes_of(default_dst), default_dst.size());
  if (va.count == 2) {
    ZARN_TRY(tag, arg_as_atom(a, va.args[1], name));
    dst = tag;
  }
  // The default tag is charged like a supplied one. Its 43 bytes cost 172, so a 32-byte message on
  // G1 comes to 195000 + 128 + 172 = 195300 before the result charge.
  cost += kMapPerByte * dst.size();
  ZARN_CHECK(check_cost(cost, max_cost));
  typename G::Point out;
  if constexpr (std::is_same_v<G, G1>) {
    blst_hash_to_g1(&out, msg.data(), msg.size(), dst.data(), dst.size(), nullptr, 0);
  } else {
    blst_hash_to_g2(&out, msg.data(), msg.size(), dst.data(), dst.size(), nullptr, 0);
  }
  // The message and tag views have been consumed by the hash before this call adds an atom to the
  // allocator.
  return costed(G::write(a, out), cost + kMallocCostPerByte * G::kSize);
}

// Accumulates Miller loops and tests the final exponentiation of their product for the identity.
// A pair with a point at infinity contributes 1 and is skipped.
class PairingProduct {
 public:
  void add(const blst_p1& p, const blst_p2& q) {
    if (blst_p1_is_inf(&p) || blst_p2_is_inf(&q)) return;
    blst_p1_affine pa;
    blst_p2_affine qa;
    blst_p1_to_affine(&pa, &p);
    blst_p2_to_affine(&qa, &q);
    blst_fp12 f;
    blst_miller_loop(&f, &qa, &pa);
    // acc_ starts as zero, not one, so the first Miller loop has to be stored; multiplying it in
    // would leave the product at zero.
    if (empty_) {
      acc_ = f;
      empty_ = false;
    } else {
      blst_fp12_mul(&acc_, &acc_, &f);
    }
  }
  bool is_identity() const {
    // No contributing pair means an empty product, which is 1. This also spares the final
    // exponentiation a zero input.
    if (empty_) return true;
    blst_fp12 out;
    // One final exponentiation serves the whole product, which is why add keeps the raw Miller
    // loop values.
    blst_final_exp(&out, &acc_);
    return blst_fp12_is_one(&out);
  }

 private:
  blst_fp12 acc_{};
  bool empty_ = true;
};

}  // namespace

EvalResult op_point_add(Allocator& a, NodePtr args, uint64_t max_cost) {
  return fold_points<G1>(a, args, max_cost, kG1AddBase, kG1AddPerPoint, false, false);
}

EvalResult op_g1_subtract(Allocator& a, NodePtr args, uint64_t max_cost) {
  return fold_points<G1>(a, args, max_cost, kG1AddBase, kG1AddPerPoint, true, true);
}

EvalResult op_g2_add(Allocator& a, NodePtr args, uint64_t max_cost) {
  return fold_points<G2>(a, args, max_cost, kG2AddBase, kG2AddPerPoint, false, true);
}

EvalResult op_g2_subtract(Allocator& a, NodePtr args, uint64_t max_cost) {
  return fold_points<G2>(a, args, max_cost, kG2AddBase, kG2AddPerPoint, true, true);
}

EvalResult op_pubkey_for_exp(Allocator& a, NodePtr args, uint64_t) {
  ZARN_TRY(one, take_args<1>(a, args, "pubkey_for_exp"));
  ZARN_TRY(k, arg_as_int(a, one[0], "pubkey_for_exp"));
  blst_scalar s = int_to_bls_scalar(reduce_mod_group_order(k.value));
  blst_p1 out;
  blst_p1_mult(&out, blst_p1_generator(), s.b, 255);
  // Unlike multiply, no per-byte result charge is added. A 32-byte exponent costs 1326210 + 38 *
  // 32 = 1327426.
  return costed(new_g1(a, out), kPubkeyForExpBase + kPubkeyForExpPerByte * k.len);
}

EvalResult op_g1_multiply(Allocator& a, NodePtr args, uint64_t max_cost) {
  return multiply<G1>(a, args, max_cost, "g1_multiply", kG1MultiplyBase, kG1MultiplyPerByte);
}

EvalResult op_g2_multiply(Allocator& a, NodePtr args, uint64_t max_cost) {
  return multiply<G2>(a, args, max_cost, "g2_multiply", kG2MultiplyBase, kG2MultiplyPerByte);
}

EvalResult op_g1_negate(Allocator& a, NodePtr args, uint64_t) {
  return negate<G1>(a, args, "g1_negate", "G1 atom", "atom is not G1 size, 48 bytes", "atom is not a valid G1 point",
                    kG1NegateCost);
}

EvalResult op_g2_negate(Allocator& a, NodePtr args, uint64_t) {
  return negate<G2>(a, args, "g2_negate", "G2 atom", "atom is not G2 size, 96 bytes", "atom is not a valid G2 point",
                    kG2NegateCost);
}

EvalResult op_g1_map(Allocator& a, NodePtr args, uint64_t max_cost) {
  return map_to_group<G1>(a, args, max_cost, "g1_map", kG1MapBase, kG1Dst, true);
}

EvalResult op_g2_map(Allocator& a, NodePtr args, uint64_t max_cost) {
  return map_to_group<G2>(a, args, max_cost, "g2_map", kG2MapBase, kG2Dst, false);
}

EvalResult op_bls_pairing_identity(Allocator& a, NodePtr args, uint64_t max_cost) {
  if (kPairingBase > max_cost) return cost_exceeded();
  uint64_t cost = kPairingBase;
  PairingProduct product;
  NodePtr it = args;
  // The loop runs until nil, not until the first atom, so a list ending in another atom goes on to
  // pair_first instead of ending quietly.
  while (!is_nil(a, it)) {
    cost += kPairingPerPair;
    // The cost is tested before the pair's points are decoded. One pair needs a budget of 3000000
    // + 1200000 = 4200000.
    ZARN_CHECK(check_cost(cost, max_cost));
    ZARN_TRY(pn, pair_first(a, it));
    ZARN_TRY(p, g1(a, pn));
    it = a.node_view(it).rest;
    // A G2 point must follow every G1 point; an odd element count arrives here with the list
    // already used up.
    ZARN_TRY(qn, pair_first(a, it));
    ZARN_TRY(q, g2(a, qn));
    it = a.node_view(it).rest;
    product.add(p, q);
  }
  // Success returns nil and failure is an evaluation error, so a caller never receives a false
  // value to test.
  if (!product.is_identity()) return eval_err(args, "bls_pairing_identity failed");
  return CostedNode{cost, kNil};
}

EvalResult op_bls_verify(Allocator& a, NodePtr args, uint64_t max_cost) {
  if (kPairingBase > max_cost) return cost_exceeded();
  // The signature comes first in the list; the rest alternates public key and message.
  ZARN_TRY(sig_node, pair_first(a, args));
  ZARN_TRY(sig, g2(a, sig_node));
  uint64_t cost = kPairingBase;
  PairingProduct product;
  NodePtr it = a.node_view(args).rest;
  while (!is_nil(a, it)) {
    ZARN_TRY(pk_node, pair_first(a, it));
    ZARN_TRY(pk, g1(a, pk_node));
    it = a.node_view(it).rest;
    ZARN_TRY(msg_node, pair_first(a, it));
    ZARN_TRY(msg, arg_as_atom(a, msg_node, "bls_verify message"));
    it = a.node_view(it).rest;
    // The message has to be read before it can be priced, but the test still precedes the hashing
    // and the Miller loop. A 32-byte message brings one pair to 3000000 + 1200172 + 128 = 4200300.
    cost += kVerifyPerPair + kVerifyPerByte * msg.size();
    ZARN_CHECK(check_cost(cost, max_cost));
    // The augmented scheme hashes the 48-byte key, then the message.
    std::span<const uint8_t> pk_bytes = a.atom(pk_node);
    blst_p2 h;
    blst_hash_to_g2(&h, msg.data(), msg.size(), bytes_of(kG2Dst), kG2Dst.size(), pk_bytes.data(), pk_bytes.size());
    product.add(pk, h);
  }
  // Checks the product of e(pk, H(pk, msg)) times e(-G, sig) against 1, which is the same as
  // comparing the product with e(G, sig). With no key and message pairs, only the infinity
  // signature passes.
  blst_p1 neg_g = *blst_p1_generator();
  blst_p1_cneg(&neg_g, true);
  product.add(neg_g, sig);
  if (!product.is_identity()) return eval_err(args, "bls_verify failed");
  return CostedNode{cost, kNil};
}

}  // namespace veriz
