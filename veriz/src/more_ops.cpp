// Integer, bit, truth-value, string and hash operators.
//
// Integer operators read atoms of up to 8 bytes straight into int64 and keep intermediate values
// in 128 bits; an operand beyond 8 bytes, or a value that leaves 128 bits, moves the work to GMP.
// Both paths charge from the stored atom lengths, so they agree on costs as well as results.
#include "veriz/more_ops.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "small_int.h"
#include "veriz/op_utils.h"
#include "zarn/platform/sha256.h"

namespace veriz {
namespace {

using small_int::i128;
using small_int::kMaxSmallAtom;
using small_int::u128;

constexpr uint64_t kArithBase = 99;
constexpr uint64_t kArithPerArg = 320;
constexpr uint64_t kArithPerByte = 3;
constexpr uint64_t kMulBase = 92;
constexpr uint64_t kMulPerOp = 885;
constexpr uint64_t kMulLinearPerByte = 6;
constexpr uint64_t kMulSquarePerByteDivider = 128;
constexpr uint64_t kDivBase = 988;
constexpr uint64_t kDivPerByte = 4;
constexpr uint64_t kDivmodBase = 1116;
constexpr uint64_t kDivmodPerByte = 6;
constexpr uint64_t kGrBase = 498;
constexpr uint64_t kGrPerByte = 2;
constexpr uint64_t kAshBase = 596;
constexpr uint64_t kLshBase = 277;
constexpr uint64_t kShiftPerByte = 3;
constexpr int32_t kMaxShift = 65535;
constexpr uint64_t kLogBase = 100;
constexpr uint64_t kLogPerArg = 264;
constexpr uint64_t kLogPerByte = 3;
constexpr uint64_t kLognotBase = 331;
constexpr uint64_t kLognotPerByte = 3;
constexpr uint64_t kModpowBase = 17000;
constexpr uint64_t kModpowPerByteBase = 38;
constexpr uint64_t kModpowPerByteExp = 3;
constexpr uint64_t kModpowPerByteMod = 21;
constexpr uint64_t kBoolBase = 200;
constexpr uint64_t kBoolPerArg = 300;
constexpr uint64_t kSha256Base = 87;
constexpr uint64_t kSha256PerArg = 134;
constexpr uint64_t kSha256PerByte = 2;
constexpr uint64_t kGrsBase = 117;
constexpr uint64_t kStrlenBase = 173;
constexpr uint64_t kConcatBase = 142;
constexpr uint64_t kConcatPerArg = 135;
constexpr uint64_t kConcatPerByteRead = 3;
constexpr uint64_t kConcatPerByte = 13;  // 3 read + 10 written
constexpr uint64_t kCoinidCost = 800;

// Costs only overflow for operands no arena can hold; saturating keeps the comparisons honest.
inline uint64_t sat_add(uint64_t x, uint64_t y) noexcept {
  uint64_t r;
  return __builtin_add_overflow(x, y, &r) ? UINT64_MAX : r;
}
// Saturation keeps a huge cost above the budget: 2^40 * 2^40 gives UINT64_MAX, where wrapping
// would give 0.
inline uint64_t sat_mul(uint64_t x, uint64_t y) noexcept {
  uint64_t r;
  return __builtin_mul_overflow(x, y, &r) ? UINT64_MAX : r;
}

EvalErr cost_exceeded() { return EvalErr(kNil, "cost exceeded"); }

// An integer argument: its stored length, and its value either as int64 (atoms of at most 8
// bytes) or left in the atom for GMP.
struct IntOperand {
  // A view of the atom's storage, not a copy. The operators finish reading it before they create a
  // result atom.
  std::span<const uint8_t> bytes;
  bool small() const noexcept { return bytes.size() <= kMaxSmallAtom; }
  // Requires small(); longer atoms go through big().
  int64_t i64() const noexcept { return small_int::read_i64(bytes); }
  uint64_t len() const noexcept { return bytes.size(); }
  Number big() const {
    Number n;
    small_int::set_from_atom(n.raw(), bytes, true);
    return n;
  }
};

// Reads an integer argument; a pair fails with name + " requires int args".
inline EvalOr<IntOperand> int_arg(const Allocator& a, NodePtr n, std::string_view name) {
  if (is_pair(n)) {
    // arg_as_int is called just for its error, so the wording stays in one place. Acceptance of a
    // pair would break the assumption below that `n` is an atom, hence the fatal.
    auto r = arg_as_int(a, n, name);
    if (!r.ok()) return zarn::Err(std::move(r).error());
    fatal("arg_as_int accepted a pair");
  }
  return IntOperand{a.atom(n)};
}

inline EvalResult costed(NodeResult n, uint64_t cost) {
  if (!n.ok()) return zarn::Err(std::move(n).error());
  return CostedNode{cost, *n};
}

// A new atom of v's canonical form, its length in `len`; 64-bit values are stored as one word.
[[gnu::always_inline]] inline NodeResult new_small(Allocator& a, i128 v, size_t& len) {
  if (small_int::fits_i64(v)) {
    int64_t w = static_cast<int64_t>(v);
    len = small_int::canonical_size_i64(w);
    return a.new_atom_from_word(static_cast<uint64_t>(w), len);
  }
  len = small_int::canonical_size(v);
  if (len <= 16) {
    // The unsigned copy exposes the two's complement pattern as two words. 2^64 splits into 1 and
    // 0 and is stored in 9 bytes.
    u128 u = static_cast<u128>(v);
    return a.new_atom_from_words(static_cast<uint64_t>(u >> 64), static_cast<uint64_t>(u), len);
  }
  return small_int::new_number(a, v);
}

// A result atom for an integer that may be small or big; charges 10 per result byte on top of cost.
[[gnu::always_inline]] inline EvalResult malloc_small(Allocator& a, i128 v, uint64_t cost) {
  size_t len;
  ZARN_TRY(n, new_small(a, v, len));
  // The result charge is added after the budget tests of the callers and is not compared with
  // max_cost here.
  return CostedNode{sat_add(cost, kMallocCostPerByte * len), n};
}
EvalResult malloc_big(Allocator& a, const Number& v, uint64_t cost) {
  ZARN_TRY(n, small_int::new_big_number(a, v.raw()));
  return CostedNode{sat_add(cost, kMallocCostPerByte * a.atom_len(n)), n};
}

// ---- small-operand fast paths ----
//
// Each fast path handles only the plain case (every argument an atom of at most 8 bytes, values
// that stay small, budget not exceeded) and otherwise returns false having changed nothing; the
// general code then redoes the call from the start, so errors and big values keep one home.

// The bytes of n when it is an atom of at most 8 bytes.
inline bool small_atom(const Allocator& a, NodePtr n, std::span<const uint8_t>& out) noexcept {
  if (is_pair(n)) return false;
  out = a.atom(n);
  // `out` may already hold a longer atom's bytes when this returns false, so callers use it only
  // on true.
  return out.size() <= kMaxSmallAtom;
}

// The arguments of a list of exactly two atoms of at most 8 bytes each.
inline bool two_small_args(const Allocator& a, NodePtr args, std::span<const uint8_t>& x,
                           std::span<const uint8_t>& y) noexcept {
  if (is_atom(args)) return false;
  NodeView first = a.node_view(args);
  if (is_atom(first.rest)) return false;
  NodeView second = a.node_view(first.rest);
  // Any atom ends the list here, whether or not it is nil; a third element sends the call to the
  // general path, which reports the count.
  if (is_pair(second.rest)) return false;
  return small_atom(a, first.first, x) && small_atom(a, second.first, y);
}

// The sum or difference of small operands, and its cost before the result is charged.
inline bool add_small(const Allocator& a, NodePtr args, uint64_t max_cost, bool subtract, i128& acc,
                      uint64_t& cost_out) noexcept {
  uint64_t cost = kArithBase;
  uint64_t total_len = 0;
  i128 sum = 0;
  bool first = true;
  for (NodePtr it = args; is_pair(it);) {
    NodeView v = a.node_view(it);
    it = v.rest;
    cost += kArithPerArg;
    // The test covers this argument's fixed charge but only the bytes of earlier ones. With one
    // 1-byte argument a budget of 99 + 320 = 419 passes, although the cost handed back is 422. The
    // general path tests at the same point, so both accept the same calls.
    if (sat_add(cost, sat_mul(kArithPerByte, total_len)) > max_cost) return false;
    std::span<const uint8_t> b;
    if (!small_atom(a, v.first, b)) return false;
    total_len += b.size();
    int64_t y = small_int::read_i64(b);
    // Widening before negating matters for INT64_MIN, whose negation does not fit in 64 bits.
    sum += subtract && !first ? -static_cast<i128>(y) : static_cast<i128>(y);
    first = false;
  }
  // The outputs are written on success alone, which lets the caller start over after a false.
  acc = sum;
  cost_out = sat_add(cost, sat_mul(kArithPerByte, total_len));
  return true;
}

// ---- + and - ----

// The general paths are kept out of line so that the fast paths in front of them stay lean.
[[gnu::noinline]] EvalResult add_or_subtract_general(Allocator& a, NodePtr args, uint64_t max_cost, bool subtract,
                                                     std::string_view name) {
  uint64_t cost = kArithBase;
  uint64_t total_len = 0;
  i128 acc = 0;
  std::optional<Number> bacc;  // engaged once an operand or the sum leaves the small path
  bool first = true;
  NodePtr it = args;
  while (is_pair(it)) {
    NodeView v = a.node_view(it);
    it = v.rest;
    cost += kArithPerArg;
    // The budget is tested before the operand is examined, so a call that is both too costly and
    // given a pair reports the cost.
    if (sat_add(cost, sat_mul(kArithPerByte, total_len)) > max_cost) return zarn::Err(cost_exceeded());
    ZARN_TRY(x, int_arg(a, v.first, name));
    total_len += x.len();
    bool minus = subtract && !first;
    first = false;
    // Once bacc is engaged it holds the whole sum and acc is stale, so later small operands must
    // also be added to bacc.
    if (!bacc && x.small()) {
      // 2^31 operands of 2^63 cannot overflow 128 bits.
      int64_t y = x.i64();
      acc += minus ? -static_cast<i128>(y) : static_cast<i128>(y);
      continue;
    }
    // Seeds the GMP value with the sum gathered so far, which happens once, at the first operand
    // longer than 8 bytes.
    if (!bacc) small_int::set_mpz(bacc.emplace().raw(), acc);
    if (x.small()) {
      small_int::add_i64(bacc->raw(), x.i64(), minus);
    } else {
      Number y = x.big();
      if (minus) {
        mpz_sub(bacc->raw(), bacc->raw(), y.raw());
      } else {
        mpz_add(bacc->raw(), bacc->raw(), y.raw());
      }
    }
  }
  cost = sat_add(cost, sat_mul(kArithPerByte, total_len));
  // A sum that ended up small may still come from bacc. The charge follows the length of the
  // resulting atom, so the route taken does not affect it.
  return bacc ? malloc_big(a, *bacc, cost) : malloc_small(a, acc, cost);
}

EvalResult add_or_subtract(Allocator& a, NodePtr args, uint64_t max_cost, bool subtract, std::string_view name) {
  i128 small_sum;
  uint64_t small_cost;
  // A false covers a long operand, a pair and an exceeded budget alike; the general path starts
  // again from the full list and works out which it was.
  if (add_small(a, args, max_cost, subtract, small_sum, small_cost)) return malloc_small(a, small_sum, small_cost);
  return add_or_subtract_general(a, args, max_cost, subtract, name);
}

// ---- division family ----

struct Quotient {
  i128 q;
  i128 r;
};

// Floor division of small values; y != 0. Only INT64_MIN / -1 leaves 64 bits, so it alone is
// done in 128; the rest uses the machine's 64-bit division rather than a 128-bit library call.
inline Quotient floor_divmod(int64_t x, int64_t y) noexcept {
  // Division by -1 is exact, so the remainder is 0. INT64_MIN gives 2^63 here, whereas x / y on
  // int64 would be undefined.
  if (y == -1) return {-static_cast<i128>(x), 0};
  int64_t q = x / y;
  int64_t r = x % y;
  // C++ division truncates toward zero, so a remainder whose sign differs from the divisor's needs
  // one step down. For -7 and 2, the pair -3, -1 becomes -4, 1; for 7 and -2, the pair -3, 1
  // becomes -4, -1.
  if (r != 0 && ((r < 0) != (y < 0))) {
    q -= 1;
    r += y;
  }
  return {q, r};
}

// DivDeprecated divides exactly as Div does but rejects a negative operand on either side.
enum class DivKind { Div, DivDeprecated, Divmod, Mod };

[[gnu::noinline]] EvalResult division_general(Allocator& a, NodePtr args, DivKind kind) {
  std::string_view name = kind == DivKind::Divmod ? "divmod" : kind == DivKind::Mod ? "mod" : "/";
  // The checks run in a fixed order: argument count, first operand, second operand, zero divisor,
  // negative operands. The first one to fail decides the error.
  ZARN_TRY(pair, take_args<2>(a, args, name));
  ZARN_TRY(x, int_arg(a, pair[0], name));
  ZARN_TRY(y, int_arg(a, pair[1], name));
  bool small = x.small() && y.small();
  int ysign;
  int xsign;
  std::optional<Number> bx, by;
  if (small) {
    int64_t yv = y.i64(), xv = x.i64();
    ysign = (yv > 0) - (yv < 0);
    xsign = (xv > 0) - (xv < 0);
  } else {
    // If either operand is long, both are converted, because the GMP calls below take two big
    // values.
    bx = x.big();
    by = y.big();
    ysign = by->sign();
    xsign = bx->sign();
  }
  // Zero is tested ahead of the sign rule, so -5 divided by 0 reports the zero divisor under
  // DivDeprecated too. It must also precede floor_divmod and the GMP divisions, which cannot take
  // a zero divisor.
  if (ysign == 0) {
    const char* msg = kind == DivKind::Divmod ? "divmod with 0" : kind == DivKind::Mod ? "mod with 0" : "div with 0";
    return eval_err(args, msg);
  }
  if (kind == DivKind::DivDeprecated && (xsign < 0 || ysign < 0))
    return eval_err(args, "div operator with negative operands is deprecated");

  uint64_t lens = x.len() + y.len();
  if (kind == DivKind::Divmod) {
    uint64_t cost = kDivmodBase + kDivmodPerByte * lens;
    NodePtr qn, rn;
    if (small) {
      Quotient qr = floor_divmod(x.i64(), y.i64());
      ZARN_TRY(q, small_int::new_number(a, qr.q));
      ZARN_TRY(r, small_int::new_number(a, qr.r));
      qn = q;
      rn = r;
    } else {
      Number q, r;
      // The fdiv family rounds toward negative infinity, matching floor_divmod; the truncating
      // family would give other answers for operands of mixed sign.
      mpz_fdiv_qr(q.raw(), r.raw(), bx->raw(), by->raw());
      ZARN_TRY(qa, small_int::new_big_number(a, q.raw()));
      ZARN_TRY(ra, small_int::new_big_number(a, r.raw()));
      qn = qa;
      rn = ra;
    }
    // Both result atoms are charged by stored length, but the pair itself adds nothing. For 7 and
    // 2 the cost is 1116 + 6 * 2 + 10 * (1 + 1) = 1148.
    cost += kMallocCostPerByte * (uint64_t{a.atom_len(qn)} + a.atom_len(rn));
    ZARN_TRY(p, a.new_pair(qn, rn));
    return CostedNode{cost, p};
  }
  uint64_t cost = kDivBase + kDivPerByte * lens;
  bool want_rem = kind == DivKind::Mod;
  if (small) {
    Quotient qr = floor_divmod(x.i64(), y.i64());
    return malloc_small(a, want_rem ? qr.r : qr.q, cost);
  }
  Number out;
  if (want_rem) {
    mpz_fdiv_r(out.raw(), bx->raw(), by->raw());
  } else {
    mpz_fdiv_q(out.raw(), bx->raw(), by->raw());
  }
  return malloc_big(a, out, cost);
}

EvalResult division(Allocator& a, NodePtr args, DivKind kind) {
  std::span<const uint8_t> xb, yb;
  if (two_small_args(a, args, xb, yb)) {
    int64_t xv = small_int::read_i64(xb), yv = small_int::read_i64(yb);
    // Inputs that must fail are left to division_general, so the error texts exist in one place
    // and floor_divmod is not reached with a zero divisor.
    if (yv != 0 && !(kind == DivKind::DivDeprecated && (xv < 0 || yv < 0))) {
      Quotient qr = floor_divmod(xv, yv);
      uint64_t lens = xb.size() + yb.size();
      if (kind == DivKind::Divmod) {
        size_t qlen, rlen;
        ZARN_TRY(q, new_small(a, qr.q, qlen));
        ZARN_TRY(r, new_small(a, qr.r, rlen));
        ZARN_TRY(p, a.new_pair(q, r));
        return CostedNode{kDivmodBase + kDivmodPerByte * lens + kMallocCostPerByte * (qlen + rlen), p};
      }
      return malloc_small(a, kind == DivKind::Mod ? qr.r : qr.q, kDivBase + kDivPerByte * lens);
    }
  }
  return division_general(a, args, kind);
}

// ---- bitwise fold ----

enum class BitOp { And, Or, Xor };

// The fold of small operands under op, and its cost before the result is charged.
inline bool bitwise_small(const Allocator& a, NodePtr args, uint64_t max_cost, BitOp op, int64_t& acc_out,
                          uint64_t& cost_out) noexcept {
  // The starting value is the identity of the operation: all ones for And, zero for Or and Xor. It
  // is also the answer for an empty list, so logand of nothing is -1.
  int64_t acc = op == BitOp::And ? -1 : 0;
  uint64_t cost = kLogBase;
  for (NodePtr it = args; is_pair(it);) {
    NodeView v = a.node_view(it);
    it = v.rest;
    std::span<const uint8_t> b;
    if (!small_atom(a, v.first, b)) return false;
    // Sign extension lets operands of different lengths combine as if infinitely wide. 0xff reads
    // as -1, so And with 256 gives 256 and not 0. GMP treats negative numbers the same way.
    int64_t y = small_int::read_i64(b);
    acc = op == BitOp::And ? (acc & y) : op == BitOp::Or ? (acc | y) : (acc ^ y);
    cost = sat_add(cost, kLogPerArg + kLogPerByte * b.size());
    if (cost > max_cost) return false;
  }
  acc_out = acc;
  cost_out = cost;
  return true;
}

[[gnu::noinline]] EvalResult fold_bitwise_general(Allocator& a, NodePtr args, uint64_t max_cost, std::string_view name,
                                                  BitOp op) {
  int64_t acc = op == BitOp::And ? -1 : 0;
  std::optional<Number> bacc;
  uint64_t cost = kLogBase;
  NodePtr it = args;
  while (is_pair(it)) {
    NodeView v = a.node_view(it);
    it = v.rest;
    ZARN_TRY(x, int_arg(a, v.first, name));
    if (!bacc && x.small()) {
      int64_t y = x.i64();
      acc = op == BitOp::And ? (acc & y) : op == BitOp::Or ? (acc | y) : (acc ^ y);
    } else {
      // A long operand ends the 64-bit phase: the value so far moves into bacc, and small operands
      // that follow are widened by big().
      if (!bacc) bacc.emplace(acc);
      Number y = x.big();
      mpz_ptr z = bacc->raw();
      if (op == BitOp::And) {
        mpz_and(z, z, y.raw());
      } else if (op == BitOp::Or) {
        mpz_ior(z, z, y.raw());
      } else {
        mpz_xor(z, z, y.raw());
      }
    }
    cost = sat_add(cost, sat_add(kLogPerArg, sat_mul(kLogPerByte, x.len())));
    // The operand is read before its cost is tested, so a pair is reported ahead of an exceeded
    // budget, the reverse of the order in add_or_subtract_general. This test also covers the last
    // operand's bytes.
    if (cost > max_cost) return zarn::Err(cost_exceeded());
  }
  return bacc ? malloc_big(a, *bacc, cost) : malloc_small(a, acc, cost);
}

EvalResult fold_bitwise_args(Allocator& a, NodePtr args, uint64_t max_cost, std::string_view name, BitOp op) {
  int64_t small_acc;
  uint64_t small_cost;
  if (bitwise_small(a, args, max_cost, op, small_acc, small_cost)) return malloc_small(a, small_acc, small_cost);
  return fold_bitwise_general(a, args, max_cost, name, op);
}

// ---- any / all ----

EvalResult any_or_all(const Allocator& a, NodePtr args, uint64_t max_cost, bool is_all) {
  uint64_t cost = kBoolBase;
  // An empty list keeps this value: `any` of nothing is nil and `all` of nothing is one.
  bool answer = is_all;  // the result while no argument has decided it
  bool decided = false;
  NodePtr it = args;
  while (is_pair(it)) {
    NodeView v = a.node_view(it);
    it = v.rest;
    cost += kBoolPerArg;
    if (cost > max_cost) return zarn::Err(cost_exceeded());
    // Later arguments are still counted after the answer is known, so the cost depends on the list
    // length alone: three arguments cost 200 + 3 * 300 = 1100 wherever the deciding one stands.
    if (decided) continue;
    bool truthy = is_pair(v.first) || a.atom_len(v.first) != 0;
    // A true argument settles `any` and a false one settles `all`; in both cases the answer is
    // that argument's own truth value.
    if (truthy != is_all) {
      answer = truthy;
      decided = true;
    }
  }
  return CostedNode{cost, answer ? kOne : kNil};
}

}  // namespace

EvalResult op_add(Allocator& a, NodePtr args, uint64_t max_cost) {
  return add_or_subtract(a, args, max_cost, false, "+");
}

EvalResult op_subtract(Allocator& a, NodePtr args, uint64_t max_cost) {
  return add_or_subtract(a, args, max_cost, true, "-");
}

namespace {

// The product of small factors while it stays within 126 bits, and its cost before the result.
inline bool multiply_small(const Allocator& a, NodePtr args, uint64_t max_cost, i128& acc,
                           uint64_t& cost_out) noexcept {
  uint64_t cost = kMulBase;
  uint64_t f = 0;
  i128 product = 1;
  bool first = true;
  for (NodePtr it = args; is_pair(it);) {
    NodeView v = a.node_view(it);
    it = v.rest;
    // Tests the cost of the factors already multiplied, not of the one about to be read. The last
    // multiplication is therefore returned untested, here and in the general path.
    if (cost > max_cost) return false;
    std::span<const uint8_t> b;
    if (!small_atom(a, v.first, b)) return false;
    uint64_t l = b.size();
    int64_t y = small_int::read_i64(b);
    // The first factor is taken over without a multiplication, so a single argument costs just the
    // base of 92 before the result charge. An empty list yields 1.
    if (first) {
      first = false;
      f = l;
      product = y;
      continue;
    }
    // f and l are at most 16, so none of these terms can saturate.
    cost = sat_add(cost, kMulPerOp + kMulLinearPerByte * (f + l) + f * l / kMulSquarePerByteDivider);
    // A product has at most as many bits as its factors together, so a sum of 126 leaves it inside
    // a signed 128-bit value. The test must precede the multiplication, as signed overflow is
    // undefined.
    if (small_int::bit_length(small_int::magnitude(product)) + small_int::bit_length(small_int::magnitude(y)) > 126)
      return false;
    product *= y;
    // From here on f counts magnitude bytes without a sign byte. 2 * 64 = 128 gives 1, although
    // the atom for 128 needs two bytes, 00 80. Using the atom length would change later costs.
    f = small_int::magnitude_len(product);
  }
  acc = product;
  cost_out = cost;
  return true;
}

[[gnu::noinline]] EvalResult multiply_general(Allocator& a, NodePtr args, uint64_t max_cost) {
  uint64_t cost = kMulBase;
  uint64_t f = 0;  // size of the running product: its atom length, then its magnitude length
  i128 acc = 1;
  bool first = true;
  std::optional<Number> bacc;
  NodePtr it = args;
  while (is_pair(it)) {
    NodeView v = a.node_view(it);
    it = v.rest;
    if (cost > max_cost) return zarn::Err(cost_exceeded());
    ZARN_TRY(x, int_arg(a, v.first, "*"));
    uint64_t l = x.len();
    if (first) {
      first = false;
      f = l;
      if (x.small()) {
        acc = x.i64();
      } else {
        bacc = x.big();
      }
      continue;
    }
    // Charged from f and l before the product is formed. Two 1-byte factors add 885 + 6 * 2 + 1 /
    // 128 = 897, the square term rounding down to 0, for 989 in total.
    cost = sat_add(cost, kMulPerOp);
    cost = sat_add(cost, sat_mul(kMulLinearPerByte, sat_add(f, l)));
    cost = sat_add(cost, sat_mul(f, l) / kMulSquarePerByteDivider);
    if (!bacc && x.small()) {
      int64_t y = x.i64();
      // Fits when the factors' bit lengths sum to at most 126.
      if (small_int::bit_length(small_int::magnitude(acc)) + small_int::bit_length(small_int::magnitude(y)) <= 126) {
        acc *= y;
        f = small_int::magnitude_len(acc);
        continue;
      }
    }
    // Reached by a long factor or by a small one that would pass 126 bits. After this the product
    // stays in bacc, even if a zero factor makes it small again.
    if (!bacc) small_int::set_mpz(bacc.emplace().raw(), acc);
    if (x.small()) {
      mpz_mul_si(bacc->raw(), bacc->raw(), x.i64());
    } else {
      Number y = x.big();
      mpz_mul(bacc->raw(), bacc->raw(), y.raw());
    }
    // Measured on the GMP value by the same magnitude rule as in the small path, so the price of
    // the next factor does not depend on which path holds the product.
    f = small_int::magnitude_len(bacc->raw());
  }
  return bacc ? malloc_big(a, *bacc, cost) : malloc_small(a, acc, cost);
}

}  // namespace

EvalResult op_multiply(Allocator& a, NodePtr args, uint64_t max_cost) {
  i128 small_product;
  uint64_t small_cost;
  if (multiply_small(a, args, max_cost, small_product, small_cost))
    return malloc_small(a, small_product, small_cost);
  return multiply_general(a, args, max_cost);
}

EvalResult op_div(Allocator& a, NodePtr args, uint64_t) { return division(a, args, DivKind::Div); }
EvalResult op_div_deprecated(Allocator& a, NodePtr args, uint64_t) {
  return division(a, args, DivKind::DivDeprecated);
}
EvalResult op_divmod(Allocator& a, NodePtr args, uint64_t) { return division(a, args, DivKind::Divmod); }
EvalResult op_mod(Allocator& a, NodePtr args, uint64_t) { return division(a, args, DivKind::Mod); }

EvalResult op_gr(Allocator& a, NodePtr args, uint64_t) {
  std::span<const uint8_t> xb, yb;
  // When this fails, the general path below either reports the bad argument or compares operands
  // longer than 8 bytes.
  if (two_small_args(a, args, xb, yb)) {
    bool greater = small_int::read_i64(xb) > small_int::read_i64(yb);
    return CostedNode{kGrBase + kGrPerByte * (xb.size() + yb.size()), greater ? kOne : kNil};
  }
  ZARN_TRY(pair, take_args<2>(a, args, ">"));
  ZARN_TRY(x, int_arg(a, pair[0], ">"));
  ZARN_TRY(y, int_arg(a, pair[1], ">"));
  bool greater;
  if (x.small() && y.small()) {
    greater = x.i64() > y.i64();
  } else {
    greater = compare(x.big(), y.big()) > 0;
  }
  return CostedNode{kGrBase + kGrPerByte * (x.len() + y.len()), greater ? kOne : kNil};
}

EvalResult op_ash(Allocator& a, NodePtr args, uint64_t) {
  std::span<const uint8_t> xb, sb;
  if (two_small_args(a, args, xb, sb) && sb.size() <= 4) {
    // Up to four bytes sign-extended is exactly the shift arg_as_i32 reads.
    int64_t shift = small_int::read_i64(sb);
    if (shift <= kMaxShift && shift >= -kMaxShift) {
      int64_t v = small_int::read_i64(xb);
      uint64_t cost = kAshBase + kShiftPerByte * xb.size();
      if (shift <= 0) {
        // The shift rounds down, so -5 by -1 gives -3. Capping the count matters because shifting
        // an int64 by 64 or more is undefined.
        int64_t r = v >> std::min<int64_t>(-shift, 63);  // 63 already leaves only the sign
        return malloc_small(a, r, cost + kShiftPerByte * small_int::magnitude_len(r));
      }
      // Shifting 1 left by 125 gives 1 + 125 = 126 and stays here; by 126 it moves on to GMP.
      if (small_int::bit_length(small_int::magnitude(v)) + static_cast<uint64_t>(shift) <= 126) {
        // Multiplying by a power of two gives the shifted value for negative v as well.
        i128 r = static_cast<i128>(v) * (static_cast<i128>(1) << shift);
        // The result is charged twice: 3 per magnitude byte here and 10 per atom byte in
        // malloc_small. For 1 shifted left by 7 that is 596 + 3 + 3 + 20 = 622, since 128 has one
        // magnitude byte but a two-byte atom.
        return malloc_small(a, r, cost + kShiftPerByte * small_int::magnitude_len(r));
      }
    }
  }
  ZARN_TRY(pair, take_args<2>(a, args, "ash"));
  ZARN_TRY(x, int_arg(a, pair[0], "ash"));
  ZARN_TRY(shift, arg_as_i32(a, pair[1], "ash"));
  // The error points at the shift atom, not the list. The bound also keeps the negation of shift
  // below within int32.
  if (shift > kMaxShift || shift < -kMaxShift) return eval_err(pair[1], "shift too large");
  uint64_t cost = kAshBase + kShiftPerByte * x.len();
  if (x.small()) {
    int64_t v = x.i64();
    if (shift <= 0) {
      // A right shift by 64 or more leaves just the sign: -1 for negative values and 0 for the
      // rest.
      int64_t r = -shift >= 64 ? (v < 0 ? -1 : 0) : v >> -shift;
      return malloc_small(a, r, cost + kShiftPerByte * small_int::magnitude_len(r));
    }
    if (small_int::bit_length(small_int::magnitude(v)) + static_cast<unsigned>(shift) <= 126) {
      i128 r = static_cast<i128>(v) * (static_cast<i128>(1) << shift);
      return malloc_small(a, r, cost + kShiftPerByte * small_int::magnitude_len(r));
    }
  }
  Number r = x.big();
  if (shift > 0) {
    mpz_mul_2exp(r.raw(), r.raw(), static_cast<mp_bitcnt_t>(shift));
  } else {
    // Rounds down like >> on a negative value, so long and short operands follow one rule.
    mpz_fdiv_q_2exp(r.raw(), r.raw(), static_cast<mp_bitcnt_t>(-static_cast<int64_t>(shift)));
  }
  return malloc_big(a, r, cost + kShiftPerByte * small_int::magnitude_len(r.raw()));
}

EvalResult op_lsh(Allocator& a, NodePtr args, uint64_t) {
  std::span<const uint8_t> xb, sb;
  if (two_small_args(a, args, xb, sb) && sb.size() <= 4) {
    int64_t shift = small_int::read_i64(sb);
    if (shift <= kMaxShift && shift >= -kMaxShift) {
      // The operand is read as unsigned, which is the difference from op_ash: 0xff shifted by -4
      // gives 255 >> 4 = 15, where op_ash reads -1 and returns -1.
      uint64_t u = small_int::read_u64(xb);
      uint64_t cost = kLshBase + kShiftPerByte * xb.size();
      if (shift <= 0) {
        // Widening to 128 bits keeps values from 2^63 up positive. Eight 0xff bytes shifted by 0
        // come back as a 9-byte atom with a leading zero, while magnitude_len still charges 8.
        i128 v = static_cast<i128>(-shift >= 64 ? 0 : u >> -shift);
        return malloc_small(a, v, cost + kShiftPerByte * small_int::magnitude_len(v));
      }
      if (small_int::bit_length(u) + static_cast<uint64_t>(shift) <= 126) {
        i128 v = static_cast<i128>(static_cast<u128>(u) << shift);
        return malloc_small(a, v, cost + kShiftPerByte * small_int::magnitude_len(v));
      }
    }
  }
  ZARN_TRY(pair, take_args<2>(a, args, "lsh"));
  // Reads raw bytes instead of an integer operand, because the sign has no meaning for this shift.
  ZARN_TRY(bytes, arg_as_atom(a, pair[0], "lsh"));
  ZARN_TRY(shift, arg_as_i32(a, pair[1], "lsh"));
  if (shift > kMaxShift || shift < -kMaxShift) return eval_err(pair[1], "shift too large");
  uint64_t cost = kLshBase + kShiftPerByte * bytes.size();
  if (bytes.size() <= kMaxSmallAtom) {
    uint64_t u = small_int::read_u64(bytes);
    if (shift <= 0) {
      uint64_t r = -shift >= 64 ? 0 : u >> -shift;
      i128 v = static_cast<i128>(r);
      return malloc_small(a, v, cost + kShiftPerByte * small_int::magnitude_len(v));
    }
    if (small_int::bit_length(u) + static_cast<unsigned>(shift) <= 126) {
      i128 v = static_cast<i128>(static_cast<u128>(u) << shift);
      return malloc_small(a, v, cost + kShiftPerByte * small_int::magnitude_len(v));
    }
  }
  Number r;
  // The false asks for an unsigned reading, in line with read_u64 above; a set top bit in a long
  // atom must not make the value negative.
  small_int::set_from_atom(r.raw(), bytes, false);
  if (shift > 0) {
    mpz_mul_2exp(r.raw(), r.raw(), static_cast<mp_bitcnt_t>(shift));
  } else {
    mpz_fdiv_q_2exp(r.raw(), r.raw(), static_cast<mp_bitcnt_t>(-static_cast<int64_t>(shift)));
  }
  return malloc_big(a, r, cost + kShiftPerByte * small_int::magnitude_len(r.raw()));
}

EvalResult op_logand(Allocator& a, NodePtr args, uint64_t max_cost) {
  return fold_bitwise_args(a, args, max_cost, "logand", BitOp::And);
}
EvalResult op_logior(Allocator& a, NodePtr args, uint64_t max_cost) {
  return fold_bitwise_args(a, args, max_cost, "logior", BitOp::Or);
}
EvalResult op_logxor(Allocator& a, NodePtr args, uint64_t max_cost) {
  return fold_bitwise_args(a, args, max_cost, "logxor", BitOp::Xor);
}

EvalResult op_lognot(Allocator& a, NodePtr args, uint64_t) {
  ZARN_TRY(one, take_args<1>(a, args, "lognot"));
  ZARN_TRY(x, int_arg(a, one[0], "lognot"));
  uint64_t cost = kLognotBase + kLognotPerByte * x.len();
  // The complement equals -x - 1, so 5 gives -6 and 0 gives -1. mpz_com below follows the same
  // rule.
  if (x.small()) return malloc_small(a, ~x.i64(), cost);
  Number r = x.big();
  mpz_com(r.raw(), r.raw());
  return malloc_big(a, r, cost);
}

EvalResult op_modpow(Allocator& a, NodePtr args, uint64_t max_cost) {
  ZARN_TRY(three, take_args<3>(a, args, "modpow"));
  ZARN_TRY(base, int_arg(a, three[0], "modpow"));
  ZARN_TRY(exp, int_arg(a, three[1], "modpow"));
  uint64_t cost = sat_add(kModpowBase + kModpowPerByteBase * base.len(),
                          sat_mul(kModpowPerByteExp, sat_mul(exp.len(), exp.len())));
  // The base and exponent are priced before the modulus is even read, so an exceeded budget here
  // hides a modulus that is a pair.
  if (cost > max_cost) return zarn::Err(cost_exceeded());
  ZARN_TRY(mod, int_arg(a, three[2], "modpow"));
  cost = sat_add(cost, sat_mul(kModpowPerByteMod, sat_mul(mod.len(), mod.len())));
  if (cost > max_cost) return zarn::Err(cost_exceeded());
  // Conversion to GMP waits until the whole price has passed. Length 1 for all three operands
  // costs 17000 + 38 + 3 + 21 = 17062; the exponent and modulus terms grow with the square of
  // their length.
  Number e = exp.big();
  // Tested before the zero modulus, so a call with both faults reports the exponent. Both tests
  // must precede mpz_powm, which fails hard on a zero modulus.
  if (e.sign() < 0) return eval_err(args, "modpow with negative exponent");
  Number m = mod.big();
  if (m.sign() == 0) return eval_err(args, "modpow with 0 modulus");
  Number b = base.big();
  Number r;
  // For base 3, exponent 2 and modulus -5, GMP returns 4 and the correction below turns it into 4
  // - 5 = -1. A zero remainder is left alone, as adding m would move it out of range.
  mpz_powm(r.raw(), b.raw(), e.raw(), m.raw());
  // GMP reduces into [0, |m|); a negative modulus takes the floor remainder in (m, 0].
  if (m.sign() < 0 && r.sign() != 0) mpz_add(r.raw(), r.raw(), m.raw());
  return malloc_big(a, r, cost);
}

EvalResult op_not(Allocator& a, NodePtr args, uint64_t) {
  ZARN_TRY(one, take_args<1>(a, args, "not"));
  // Only the empty atom counts as false; a pair or a single zero byte gives nil.
  bool empty = is_atom(one[0]) && a.atom_len(one[0]) == 0;
  return CostedNode{kBoolBase, empty ? kOne : kNil};
}

EvalResult op_any(Allocator& a, NodePtr args, uint64_t max_cost) { return any_or_all(a, args, max_cost, false); }
EvalResult op_all(Allocator& a, NodePtr args, uint64_t max_cost) { return any_or_all(a, args, max_cost, true); }

// ---- strings and hashing ----

EvalResult op_sha256(Allocator& a, NodePtr args, uint64_t max_cost) {
  uint64_t cost = kSha256Base;
  uint64_t total_len = 0;
  zarn::Sha256 h;
  NodePtr it = args;
  while (is_pair(it)) {
    NodeView v = a.node_view(it);
    it = v.rest;
    cost += kSha256PerArg;
    // Tests the fixed charge of this argument plus the bytes of earlier ones, before this one is
    // hashed.
    if (sat_add(cost, sat_mul(kSha256PerByte, total_len)) > max_cost) return zarn::Err(cost_exceeded());
    ZARN_TRY(bytes, arg_as_atom(a, v.first, "sha256"));
    total_len += bytes.size();
    // The atoms are hashed as one stream without separators: ab, c and abc give the same digest,
    // though the first form costs one more per-argument charge. An empty list hashes the empty
    // message.
    h.update(bytes);
  }
  uint8_t digest[32];
  h.finalize(digest);
  cost = sat_add(cost, sat_mul(kSha256PerByte, total_len));
  return costed(a.new_atom(digest), cost + kMallocCostPerByte * 32);
}

EvalResult op_gr_bytes(Allocator& a, NodePtr args, uint64_t) {
  ZARN_TRY(pair, take_args<2>(a, args, ">s"));
  ZARN_TRY(x, arg_as_atom(a, pair[0], ">s"));
  ZARN_TRY(y, arg_as_atom(a, pair[1], ">s"));
  // Asks whether y sorts before x. Bytes compare unsigned and a proper prefix sorts first, so 0x80
  // is greater than 0x7f here, although op_gr reads it as -128.
  bool greater = std::lexicographical_compare(y.begin(), y.end(), x.begin(), x.end());
  return CostedNode{kGrsBase + x.size() + y.size(), greater ? kOne : kNil};
}

EvalResult op_strlen(Allocator& a, NodePtr args, uint64_t) {
  ZARN_TRY(one, take_args<1>(a, args, "strlen"));
  ZARN_TRY(len, arg_atom_len(a, one[0], "strlen"));
  // The length is charged once as input and again through its own result atom: 200 bytes cost 173
  // + 200 + 10 * 2 = 393, since 200 is stored as 00 c8.
  return malloc_small(a, static_cast<i128>(len), kStrlenBase + len);
}

EvalResult op_substr(Allocator& a, NodePtr args, uint64_t) {
  ZARN_TRY(va, take_varargs<3>(a, args, "substr"));
  if (va.count < 2) return eval_err(args, "substr takes exactly 2 or 3 arguments");
  NodePtr atom = va.args[0];
  ZARN_TRY(len, arg_atom_len(a, atom, "substr"));
  ZARN_TRY(start, arg_as_i32(a, va.args[1], "substr"));
  // With two arguments the slice runs to the end of the atom.
  int32_t end = static_cast<int32_t>(len);
  if (va.count == 3) {
    ZARN_TRY(e, arg_as_i32(a, va.args[2], "substr"));
    end = e;
  }
  // Enforces 0 <= start <= end <= len, which also makes the unsigned casts below exact. start
  // equal to end is allowed and gives an empty atom, even at the very end of the string.
  if (start < 0 || end < start || static_cast<int64_t>(end) > static_cast<int64_t>(len))
    return eval_err(args, "invalid indices for substr");
  ZARN_TRY(n, a.new_substr(atom, static_cast<uint32_t>(start), static_cast<uint32_t>(end)));
  // A flat charge, whatever the length of the slice.
  return CostedNode{1, n};
}

EvalResult op_concat(Allocator& a, NodePtr args, uint64_t max_cost) {
  uint64_t cost = kConcatBase;
  uint64_t total_len = 0;
  size_t count = 0;
  NodePtr it = args;
  while (is_pair(it)) {
    NodeView v = a.node_view(it);
    it = v.rest;
    cost += kConcatPerArg;
    // During the walk just the reading charge of 3 per byte is tested, so a costly list can stop
    // early, before its later elements are examined.
    if (sat_add(cost, sat_mul(kConcatPerByteRead, total_len)) > max_cost) return zarn::Err(cost_exceeded());
    ZARN_TRY(bytes, arg_as_atom(a, v.first, "concat"));
    total_len += bytes.size();
    ++count;
  }
  // Replaces the running cost instead of adding to it, because kConcatPerByte already contains the
  // reading charge. Two 1-byte atoms cost 142 + 2 * 135 + 13 * 2 = 438.
  cost = sat_add(kConcatBase + kConcatPerArg * count, sat_mul(kConcatPerByte, total_len));
  if (cost > max_cost) return zarn::Err(cost_exceeded());
  // The walk above checked every element, so a second walk only gathers them.
  std::array<NodePtr, 16> inline_nodes;
  std::vector<NodePtr> heap_nodes;
  std::span<NodePtr> nodes;
  // Up to 16 nodes fit in the stack array and avoid a heap allocation. `nodes` refers to one of
  // the two buffers, so both must live until new_concat returns.
  if (count <= inline_nodes.size()) {
    nodes = std::span<NodePtr>(inline_nodes.data(), count);
  } else {
    heap_nodes.resize(count);
    nodes = heap_nodes;
  }
  it = args;
  for (size_t i = 0; i < count; ++i) {
    NodeView v = a.node_view(it);
    nodes[i] = v.first;
    it = v.rest;
  }
  // No result charge is added, since the 13 per byte already pays for the written atom.
  return costed(a.new_concat(total_len, nodes), cost);
}

EvalResult op_coinid(Allocator& a, NodePtr args, uint64_t) {
  ZARN_TRY(three, take_args<3>(a, args, "coinid"));
  ZARN_TRY(parent, arg_as_atom(a, three[0], "coinid"));
  if (parent.size() != 32) return eval_err(args, "coinid: invalid parent coin id (must be 32 bytes)");
  ZARN_TRY(puzzle_hash, arg_as_atom(a, three[1], "coinid"));
  if (puzzle_hash.size() != 32) return eval_err(args, "coinid: invalid puzzle hash (must be 32 bytes)");
  ZARN_TRY(amount, arg_as_atom(a, three[2], "coinid"));
  // An empty amount stands for zero, passes these checks and adds no bytes to the hash.
  if (!amount.empty()) {
    // The missing ")" of the first text is part of the interface.
    if (amount[0] & 0x80) return eval_err(args, "coinid: invalid amount (may not be negative");
    // A leading zero is accepted only where the next byte would otherwise read as negative: 00 80
    // passes, while 00 7f and a lone 00 fail. This leaves each amount a single encoding, and so a
    // single id.
    if (amount[0] == 0x00 && (amount.size() == 1 || (amount[1] & 0x80) == 0))
      return eval_err(args, "coinid: invalid amount (may not have redundant leading zero)");
    // Nine bytes are possible only with a leading zero, which limits the amount to 2^64 - 1.
    if (amount.size() > 9 || (amount.size() == 9 && amount[0] != 0x00))
      return eval_err(args, "coinid: invalid amount (may not exceed max coin amount)");
  }
  zarn::Sha256 h;
  // The order is part of the id. With two fixed 32-byte fields in front, the variable-length
  // amount needs no separator.
  h.update(parent);
  h.update(puzzle_hash);
  h.update(amount);
  uint8_t digest[32];
  h.finalize(digest);
  // The cost is flat, with no separate charge for the digest's bytes.
  return costed(a.new_atom(digest), kCoinidCost);
}

}  // namespace veriz
