// Node handles and the machine's error value.
#pragma once

#include <cstdint>
#include <string>

#include "zarn/platform/result.h"

namespace veriz {

// A node of the machine: v >= 0 names pair v of the arena; v < 0 names atom ~v.
using NodePtr = int32_t;

inline constexpr NodePtr kNil = -1;  // the empty atom, atom 0
inline constexpr NodePtr kOne = -2;  // the atom 01, atom 1

inline constexpr bool is_atom(NodePtr n) noexcept { return n < 0; }
inline constexpr bool is_pair(NodePtr n) noexcept { return n >= 0; }

// "NodePtr(-1)".
std::string node_debug(NodePtr n);

// The error of every machine operation: the node it points at (nil where no node applies) and a
// message. Callers compare `message` with fixed texts, so every text is exact.
struct EvalErr {
  NodePtr node = kNil;
  std::string message;

  EvalErr() = default;
  EvalErr(NodePtr n, std::string msg) : node(n), message(std::move(msg)) {}

  // "Error at NodePtr(-1): too many pairs".
  std::string display() const;
  // EvalErr(NodePtr(-1), "too many pairs").
  std::string debug() const;
  bool operator==(const EvalErr&) const = default;
};

template <typename T>
using EvalOr = zarn::Result<T, EvalErr>;
using NodeResult = EvalOr<NodePtr>;

// The success value of run_program and of every operator: cost, then the result node.
struct CostedNode {
  uint64_t cost = 0;
  NodePtr node = kNil;
  bool operator==(const CostedNode&) const = default;
};
using EvalResult = EvalOr<CostedNode>;

inline zarn::Err<EvalErr> eval_err(NodePtr n, std::string msg) {
  return zarn::Err(EvalErr(n, std::move(msg)));
}

}  // namespace veriz
