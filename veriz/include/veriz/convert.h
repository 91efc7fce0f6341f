// Conversion between native values and node trees: FromKesp (node to value) and ToKesp (value
// to a new node), with one error type, KespConvError.
//
// A type becomes convertible by specialising KespConv<T> with
//   static zarn::Result<T, KespConvError> from(const Allocator&, NodePtr);
//   static zarn::Result<NodePtr, KespConvError> to(const T&, Allocator&);
// Records convert in list form with from_kesp_list / to_kesp_list over their fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "veriz/allocator.h"
#include "veriz/node.h"
#include "zarn/platform/result.h"

namespace veriz {

class KespConvError {
 public:
  enum class Kind : uint8_t {
    AllocatorError,
    ExpectedAtom,
    ExpectedCons,
    ExpectedNil,
    ExpectedOne,
    ValidationFailed,
    Custom,
  };

  static KespConvError from_eval_err(EvalErr e) { return KespConvError(Kind::AllocatorError, e.node, std::move(e), {}); }
  static KespConvError expected_atom(NodePtr n) { return KespConvError(Kind::ExpectedAtom, n, {}, {}); }
  static KespConvError expected_cons(NodePtr n) { return KespConvError(Kind::ExpectedCons, n, {}, {}); }
  static KespConvError expected_nil(NodePtr n) { return KespConvError(Kind::ExpectedNil, n, {}, {}); }
  static KespConvError expected_one(NodePtr n) { return KespConvError(Kind::ExpectedOne, n, {}, {}); }
  // No conversion here produces it; it carries the node that failed a caller's check.
  static KespConvError validation_failed(NodePtr n) { return KespConvError(Kind::ValidationFailed, n, {}, {}); }
  static KespConvError custom(std::string text) { return KespConvError(Kind::Custom, kNil, {}, std::move(text)); }

  Kind kind() const noexcept { return kind_; }
  // The node of the Expected and ValidationFailed kinds (nil for the others).
  NodePtr node() const noexcept { return node_; }
  // The arena's error of AllocatorError.
  const EvalErr& eval_err() const noexcept { return eval_err_; }
  // "allocator error EvalErr(NodePtr(-1), \"too many atoms\")", "expected atom", "expected cons",
  // "expected nil", "expected one", "validation failed", or the custom text.
  std::string display() const;
  bool operator==(const KespConvError&) const = default;

 private:
  KespConvError(Kind k, NodePtr n, EvalErr e, std::string text)
      : kind_(k), node_(n), eval_err_(std::move(e)), text_(std::move(text)) {}
  Kind kind_;
  NodePtr node_;
  EvalErr eval_err_;
  std::string text_;
};

template <typename T>
using ConvResult = zarn::Result<T, KespConvError>;

template <typename T>
struct KespConv;

template <typename T>
ConvResult<T> from_kesp(const Allocator& allocator, NodePtr node) {
  return KespConv<T>::from(allocator, node);
}
template <typename T>
ConvResult<NodePtr> to_kesp(const T& value, Allocator& allocator) {
  return KespConv<T>::to(value, allocator);
}

// The empty value: any atom of length 0 reads as Nil; it is written as nil.
struct Nil {
  bool operator==(const Nil&) const = default;
};

template <>
struct KespConv<Nil> {
  static ConvResult<Nil> from(const Allocator& a, NodePtr n) {
    if (is_atom(n) && a.atom_len(n) == 0) return Nil{};
    return zarn::Err(KespConvError::expected_nil(n));
  }
  static ConvResult<NodePtr> to(const Nil&, Allocator&) { return kNil; }
};

// A node taken and given unchanged (NodePtr is int32_t, so this is the int32_t conversion too).
template <>
struct KespConv<NodePtr> {
  static ConvResult<NodePtr> from(const Allocator&, NodePtr n) { return n; }
  static ConvResult<NodePtr> to(const NodePtr& n, Allocator&) { return n; }
};

// Unsigned 64-bit integers. Reading accepts any atom whose integer magnitude fits in 8 bytes
// ("could not convert slice to array" otherwise); a negative integer wraps modulo 2^64. Writing
// gives the canonical atom (0 empty, 2^63 and above with a leading 00).
template <>
struct KespConv<uint64_t> {
  static ConvResult<uint64_t> from(const Allocator& a, NodePtr n);
  static ConvResult<NodePtr> to(const uint64_t& v, Allocator& a);
};

namespace detail {

template <typename... Fs, size_t... I>
ConvResult<NodePtr> to_kesp_list_impl(Allocator& a, std::index_sequence<I...>, const Fs&... fields) {
  NodePtr converted[sizeof...(Fs)] = {};
  std::optional<KespConvError> failure;
  // Every field first, in declared order; the first failure wins.
  auto one = [&](size_t i, auto conv) {
    if (failure) return;
    auto r = conv();
    if (r.ok()) {
      converted[i] = *r;
    } else {
      failure = std::move(r).error();
    }
  };
  (one(I, [&] { return to_kesp(fields, a); }), ...);
  if (failure) return zarn::Err(std::move(*failure));
  NodePtr list = kNil;
  for (size_t i = sizeof...(Fs); i-- > 0;) {
    auto cell = a.new_pair(converted[i], list);
    if (!cell.ok()) return zarn::Err(KespConvError::from_eval_err(std::move(cell).error()));
    list = *cell;
  }
  return list;
}

}  // namespace detail

// Reads a proper list of exactly as many elements as there are fields, converting each element
// into its field in order: a non-pair where a field is due is ExpectedCons (that node); what
// remains after the last field must read as Nil (ExpectedNil). The first error is returned.
template <typename... Fs>
zarn::Result<void, KespConvError> from_kesp_list(const Allocator& a, NodePtr node, Fs&... fields) {
  std::optional<KespConvError> failure;
  auto one = [&](auto& field) {
    if (failure) return;
    if (is_atom(node)) {
      failure = KespConvError::expected_cons(node);
      return;
    }
    NodeView v = a.node_view(node);
    auto r = from_kesp<std::remove_cvref_t<decltype(field)>>(a, v.first);
    if (!r.ok()) {
      failure = std::move(r).error();
      return;
    }
    field = std::move(*r);
    node = v.rest;
  };
  (one(fields), ...);
  if (failure) return zarn::Err(std::move(*failure));
  auto end = from_kesp<Nil>(a, node);
  if (!end.ok()) return zarn::Err(std::move(end).error());
  return zarn::Ok{};
}

// Converts every field in order, then builds their proper list from the last field backwards.
template <typename... Fs>
ConvResult<NodePtr> to_kesp_list(Allocator& a, const Fs&... fields) {
  if constexpr (sizeof...(Fs) == 0) {
    return kNil;
  } else {
    return detail::to_kesp_list_impl(a, std::index_sequence_for<Fs...>{}, fields...);
  }
}

}  // namespace veriz
