// Argument readers and cost helpers shared by every operator, and the BLS12-381 group order.
//
// An argument list is a chain of pairs whose firsts are the arguments; only the spine is examined,
// so the atom that ends it may be any atom. Every reader that fails returns an EvalErr whose text
// is the operator's name followed directly by a fixed piece (no separator), pointing at the whole
// argument list (count errors) or at the offending argument. Readers allocate nothing except the
// text of an error.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "veriz/allocator.h"
#include "veriz/node.h"
#include "veriz/number.h"
#include "zarn/platform/result.h"

namespace veriz {

// The signature of every operator: the run's arena, the evaluated argument list and the budget
// left to the operator.
using OpFn = EvalResult (*)(Allocator& a, NodePtr args, uint64_t max_cost);

// Cost of each byte of an atom an operator creates.
inline constexpr uint64_t kMallocCostPerByte = 10;

namespace detail {
// Cold builders of the readers' error values, kept out of line so the readers stay small.
[[gnu::cold]] zarn::Err<EvalErr> exact_count_error(NodePtr args, std::string_view name, size_t n);
[[gnu::cold]] zarn::Err<EvalErr> max_count_error(NodePtr args, std::string_view name, size_t n);
[[gnu::cold]] zarn::Err<EvalErr> named_error(NodePtr node, std::string_view name, std::string_view piece);
}  // namespace detail

// Exactly N arguments: fails name + " takes exactly N argument(s)" (node = args) when the list has
// fewer than N pairs or a pair follows the N-th.
template <size_t N>
EvalOr<std::array<NodePtr, N>> take_args(const Allocator& a, NodePtr args, std::string_view name) {
  std::array<NodePtr, N> out{};
  NodePtr it = args;
  for (size_t i = 0; i < N; ++i) {
    if (is_atom(it)) return detail::exact_count_error(args, name, N);
    NodeView v = a.node_view(it);
    out[i] = v.first;
    it = v.rest;
  }
  if (is_pair(it)) return detail::exact_count_error(args, name, N);
  return out;
}

// Up to N arguments; `count` says how many are present (the rest of `args` are nil).
template <size_t N>
struct VarArgs {
  std::array<NodePtr, N> args{};
  size_t count = 0;
};

// At most N arguments: fails name + " takes no more than N arguments" (node = args) when a pair
// follows the N-th. Any atom ends the list (count 0 for an atom).
template <size_t N>
EvalOr<VarArgs<N>> take_varargs(const Allocator& a, NodePtr args, std::string_view name) {
  VarArgs<N> out;
  out.args.fill(kNil);
  NodePtr it = args;
  while (is_pair(it)) {
    if (out.count == N) return detail::max_count_error(args, name, N);
    NodeView v = a.node_view(it);
    out.args[out.count++] = v.first;
    it = v.rest;
  }
  return out;
}

// The bytes of an atom argument (valid until the arena next changes); a pair fails
// name + " on list".
inline EvalOr<std::span<const uint8_t>> arg_as_atom(const Allocator& a, NodePtr n, std::string_view name) {
  if (is_pair(n)) return detail::named_error(n, name, " on list");
  return a.atom(n);
}

// The length of an atom argument; a pair fails name + " requires an atom".
inline EvalOr<uint32_t> arg_atom_len(const Allocator& a, NodePtr n, std::string_view name) {
  if (is_pair(n)) return detail::named_error(n, name, " requires an atom");
  return a.atom_len(n);
}

// An integer argument with the stored length of its atom (which is what costs are computed from).
struct IntArg {
  Number value;
  size_t len = 0;
};

// A pair fails name + " requires int args".
inline EvalOr<IntArg> arg_as_int(const Allocator& a, NodePtr n, std::string_view name) {
  if (is_pair(n)) return detail::named_error(n, name, " requires int args");
  std::span<const uint8_t> b = a.atom(n);
  return IntArg{number_from_atom_bytes(b), b.size()};
}

// A signed 32-bit argument of at most four bytes, sign-extended from the first. A pair fails
// name + " requires int32 args"; five or more bytes (even redundant zeros) fail
// name + " requires int32 args (with no leading zeros)".
inline EvalOr<int32_t> arg_as_i32(const Allocator& a, NodePtr n, std::string_view name) {
  if (is_pair(n)) return detail::named_error(n, name, " requires int32 args");
  std::span<const uint8_t> b = a.atom(n);
  if (b.size() > 4) return detail::named_error(n, name, " requires int32 args (with no leading zeros)");
  if (b.empty()) return int32_t{0};
  uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(b[0])));
  for (size_t i = 1; i < b.size(); ++i) v = (v << 8) | b[i];
  return static_cast<int32_t>(v);
}

// An unsigned argument of at most N bytes after its leading zeros (N = 4 or 8). A pair fails
// name + " requires int arg"; a first byte >= 0x80 fails name + " requires positive int arg";
// too many significant bytes fail name + " requires u32 arg" / " requires u64 arg".
template <size_t N>
EvalOr<std::conditional_t<N == 4, uint32_t, uint64_t>> arg_as_uint(const Allocator& a, NodePtr n,
                                                                   std::string_view name) {
  static_assert(N == 4 || N == 8);
  using U = std::conditional_t<N == 4, uint32_t, uint64_t>;
  if (is_pair(n)) return detail::named_error(n, name, " requires int arg");
  std::span<const uint8_t> b = a.atom(n);
  if (b.empty()) return U{0};
  if (b[0] & 0x80) return detail::named_error(n, name, " requires positive int arg");
  size_t i = 0;
  while (i < b.size() && b[i] == 0) ++i;
  if (b.size() - i > N) return detail::named_error(n, name, N == 4 ? " requires u32 arg" : " requires u64 arg");
  U v = 0;
  for (; i < b.size(); ++i) v = static_cast<U>((v << 8) | b[i]);
  return v;
}

// The first of a pair; an atom fails "first of non-cons" pointing at it.
inline NodeResult pair_first(const Allocator& a, NodePtr n) {
  if (is_atom(n)) return eval_err(n, "first of non-cons");
  return a.node_view(n).first;
}

// True only for the empty atom.
inline bool is_nil(const Allocator& a, NodePtr n) noexcept { return is_atom(n) && a.atom_len(n) == 0; }

// Unsigned big-endian, keeping the low 64 bits; no bytes are 0.
inline uint64_t u64_from_be_bytes(std::span<const uint8_t> bytes) noexcept {
  uint64_t v = 0;
  for (uint8_t b : bytes) v = (v << 8) | b;
  return v;
}

// Fails "cost exceeded" (node nil) when cost > max_cost; equal passes.
inline zarn::Result<void, EvalErr> check_cost(uint64_t cost, uint64_t max_cost) {
  if (cost > max_cost) return eval_err(kNil, "cost exceeded");
  return zarn::Ok{};
}

// A new atom of `bytes`, charged cost + 10 per byte. Arena errors pass through.
inline EvalResult new_atom_with_malloc_cost(Allocator& a, uint64_t cost, std::span<const uint8_t> bytes) {
  ZARN_TRY(node, a.new_atom(bytes));
  return CostedNode{cost + kMallocCostPerByte * bytes.size(), node};
}

// The order r of the BLS12-381 scalar field, created once per process (thread-safe) and then
// only read.
const Number& group_order();

// n mod r in [0, r).
Number reduce_mod_group_order(const Number& n);

}  // namespace veriz
