/*
 * Holds the error-code tables and the checked list helpers with which parsers walk arena nodes.
 * The helpers return the offending node with a code instead of aborting, so callers can chain them
 * and pass the first failure on.
 */
#include "zarn/consensus/validation_error.h"

#include <array>

namespace zarn::consensus {

namespace {

// Both tables expand the same list, so one position gives a code's number here and its name below.
constexpr std::array<uint32_t, kErrorCodeCount> kNumbers = {
#define ZARN_EC_NUMBER(name, number) number,
    ZARN_ERROR_CODES(ZARN_EC_NUMBER)
#undef ZARN_EC_NUMBER
};

constexpr std::array<std::string_view, kErrorCodeCount> kNames = {
#define ZARN_EC_NAME(name, number) #name,
    ZARN_ERROR_CODES(ZARN_EC_NAME)
#undef ZARN_EC_NAME
};

}  // namespace

// The code is used as an index unchecked, so it must be below kErrorCodeCount.
uint32_t to_u32(ErrorCode code) noexcept { return kNumbers[static_cast<size_t>(code)]; }

std::string_view error_code_name(ErrorCode code) noexcept { return kNames[static_cast<size_t>(code)]; }

ValidationErr ValidationErr::from_eval_err(const veriz::EvalErr& err) {
  // The match is on the exact message text; other wording becomes GeneratorRuntimeError.
  const ErrorCode code = err.message == "cost exceeded" ? ErrorCode::CostExceeded : ErrorCode::GeneratorRuntimeError;
  return ValidationErr(err.node, code);
}

std::string ValidationErr::display() const {
  std::string out = "validation error: ";
  out += error_code_name(code);
  return out;
}

ValidationResult<NodePtr> list_first(const Allocator& a, NodePtr n) {
  const veriz::NodeView v = a.node_view(n);
  if (!v.is_pair()) return validation_err(n, ErrorCode::InvalidCondition);
  return v.first;
}

ValidationResult<NodePtr> list_rest(const Allocator& a, NodePtr n) {
  const veriz::NodeView v = a.node_view(n);
  if (!v.is_pair()) return validation_err(n, ErrorCode::InvalidCondition);
  return v.rest;
}

// Has three outcomes: a pair gives its first and rest, an empty atom gives an empty optional for
// the end of the list, and another atom is an error. Callers must test the result before the
// optional.
ValidationResult<std::optional<std::pair<NodePtr, NodePtr>>> list_next(const Allocator& a, NodePtr n) {
  const veriz::NodeView v = a.node_view(n);
  if (v.is_pair()) return std::optional<std::pair<NodePtr, NodePtr>>(std::pair(v.first, v.rest));
  if (a.atom_len(n) != 0) return validation_err(n, ErrorCode::InvalidCondition);
  return std::optional<std::pair<NodePtr, NodePtr>>();
}

ValidationResult<std::span<const uint8_t>> expect_atom(const Allocator& a, NodePtr n, ErrorCode code) {
  if (veriz::is_pair(n)) return validation_err(n, code);
  return a.atom(n);
}

ValidationStatus expect_nil(const Allocator& a, NodePtr n) {
  // The pair test comes first so that atom_len is asked only about atoms.
  if (veriz::is_pair(n) || a.atom_len(n) != 0) return validation_err(n, ErrorCode::InvalidCondition);
  return zarn::Ok{};
}

}  // namespace zarn::consensus
