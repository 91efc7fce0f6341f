// The integer, string, curve and signature operators on arbitrary arguments. Input: an operator
// selector byte, 8 bytes of max_cost (little-endian), then arguments, each a byte b and then
// b % 128 bytes of atom (b = 0xFF: the pair (1) instead). For the integer operators the result is
// cross-checked against the same call with every operand widened by redundant sign bytes, which
// takes the GMP path instead of the small-integer one and must give the same atom.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "veriz/allocator.h"
#include "veriz/more_ops.h"
#include "veriz/op_utils.h"

namespace {

using veriz::Allocator;
using veriz::NodePtr;

enum class Widen { None, AllSigned, FirstSigned, FirstUnsigned };

struct Op {
  veriz::OpFn fn;
  Widen widen;
};

const Op kOps[] = {
    {veriz::op_add, Widen::AllSigned},
    {veriz::op_subtract, Widen::AllSigned},
    {veriz::op_multiply, Widen::AllSigned},
    {veriz::op_div, Widen::AllSigned},
    {veriz::op_div_deprecated, Widen::AllSigned},
    {veriz::op_divmod, Widen::AllSigned},
    {veriz::op_mod, Widen::AllSigned},
    {veriz::op_gr, Widen::AllSigned},
    {veriz::op_ash, Widen::FirstSigned},
    {veriz::op_lsh, Widen::FirstUnsigned},
    {veriz::op_logand, Widen::AllSigned},
    {veriz::op_logior, Widen::AllSigned},
    {veriz::op_logxor, Widen::AllSigned},
    {veriz::op_lognot, Widen::AllSigned},
    {veriz::op_modpow, Widen::AllSigned},
    {veriz::op_not, Widen::None},
    {veriz::op_any, Widen::None},
    {veriz::op_all, Widen::None},
    {veriz::op_gr_bytes, Widen::None},
    {veriz::op_sha256, Widen::None},
    {veriz::op_substr, Widen::None},
    {veriz::op_strlen, Widen::None},
    {veriz::op_concat, Widen::None},
    {veriz::op_coinid, Widen::None},
    {veriz::op_point_add, Widen::None},
    {veriz::op_pubkey_for_exp, Widen::None},
    {veriz::op_g1_subtract, Widen::None},
    {veriz::op_g1_multiply, Widen::None},
    {veriz::op_g1_negate, Widen::None},
    {veriz::op_g2_add, Widen::None},
    {veriz::op_g2_subtract, Widen::None},
    {veriz::op_g2_multiply, Widen::None},
    {veriz::op_g2_negate, Widen::None},
    {veriz::op_g1_map, Widen::None},
    {veriz::op_g2_map, Widen::None},
    {veriz::op_bls_pairing_identity, Widen::None},
    {veriz::op_bls_verify, Widen::None},
    {veriz::op_secp256k1_verify, Widen::None},
    {veriz::op_secp256r1_verify, Widen::None},
};

struct Arg {
  bool pair;
  std::vector<uint8_t> bytes;
};

NodePtr build(Allocator& a, const std::vector<Arg>& args, Widen widen) {
  NodePtr list = veriz::kNil;
  for (size_t i = args.size(); i-- > 0;) {
    const Arg& arg = args[i];
    NodePtr n;
    if (arg.pair) {
      n = *a.new_pair(veriz::kOne, veriz::kNil);
    } else {
      std::vector<uint8_t> b = arg.bytes;
      bool widen_this = widen == Widen::AllSigned || (i == 0 && widen != Widen::None);
      if (widen_this) {
        bool negative = widen != Widen::FirstUnsigned && !b.empty() && (b[0] & 0x80);
        b.insert(b.begin(), 9, negative ? 0xFF : 0x00);
      }
      n = *a.new_atom(b);
    }
    list = *a.new_pair(n, list);
  }
  return list;
}

std::vector<uint8_t> result_bytes(const Allocator& a, NodePtr n) {
  if (veriz::is_atom(n)) {
    auto b = a.atom(n);
    return {b.begin(), b.end()};
  }
  veriz::NodeView v = a.node_view(n);
  std::vector<uint8_t> out = result_bytes(a, v.first);
  out.push_back(0xFF);  // divmod's pair: the quotient, a separator, the remainder
  auto rest = a.atom(v.rest);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9 || size > 4096) return 0;
  const Op& op = kOps[data[0] % (sizeof(kOps) / sizeof(kOps[0]))];
  uint64_t max_cost;
  std::memcpy(&max_cost, data + 1, 8);
  std::vector<Arg> args;
  for (size_t i = 9; i < size && args.size() < 64;) {
    uint8_t b = data[i++];
    if (b == 0xFF) {
      args.push_back({true, {}});
      continue;
    }
    size_t len = b % 128;
    if (len > size - i) len = size - i;
    args.push_back({false, std::vector<uint8_t>(data + i, data + i + len)});
    i += len;
  }

  Allocator a;
  auto r = op.fn(a, build(a, args, Widen::None), max_cost);
  if (!r.ok() || op.widen == Widen::None) return 0;
  Allocator wide_arena;
  auto wide = op.fn(wide_arena, build(wide_arena, args, op.widen), UINT64_MAX);
  if (!wide.ok() || result_bytes(a, r->node) != result_bytes(wide_arena, wide->node)) std::abort();
  return 0;
}
