// The one failure value of the spend rules: a node and an ErrorCode with its fixed external number.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "veriz/allocator.h"
#include "veriz/node.h"
#include "zarn/platform/result.h"

namespace zarn::consensus {

using veriz::Allocator;
using veriz::NodePtr;

// Every code, in position order, with its external number. Several codes share one number; the
// number (not the position) is what the network compares.
#define ZARN_ERROR_CODES(X)                          \
  X(GeneratorRuntimeError, 117)                      \
  X(NegativeAmount, 124)                             \
  X(AmountExceedsMaximum, 16)                        \
  X(InvalidConditionOpcode, 10)                      \
  X(InvalidParentId, 10)                             \
  X(InvalidPuzzleHash, 10)                           \
  X(InvalidPubkey, 10)                               \
  X(InvalidMessage, 10)                              \
  X(InvalidCondition, 10)                            \
  X(InvalidCoinAmount, 10)                           \
  X(InvalidCoinAnnouncement, 10)                     \
  X(InvalidPuzzleAnnouncement, 10)                   \
  X(AssertHeightAbsolute, 14)                        \
  X(AssertHeightRelative, 13)                        \
  X(AssertBeforeSecondsAbsolute, 128)                \
  X(AssertBeforeSecondsRelative, 129)                \
  X(AssertBeforeHeightAbsolute, 130)                 \
  X(AssertBeforeHeightRelative, 131)                 \
  X(AssertSecondsAbsolute, 15)                       \
  X(AssertSecondsRelative, 105)                      \
  X(AssertMyAmountFailed, 116)                       \
  X(AssertMyBirthSecondsFailed, 138)                 \
  X(AssertMyBirthHeightFailed, 139)                  \
  X(AssertMyPuzzlehashFailed, 115)                   \
  X(AssertMyParentIdFailed, 114)                     \
  X(AssertMyCoinIdFailed, 11)                        \
  X(AssertPuzzleAnnouncementFailed, 12)              \
  X(AssertCoinAnnouncementFailed, 12)                \
  X(AssertConcurrentSpendFailed, 132)                \
  X(AssertConcurrentPuzzleFailed, 133)               \
  X(ReserveFeeConditionFailed, 48)                   \
  X(DuplicateOutput, 4)                              \
  X(DoubleSpend, 5)                                  \
  X(CostExceeded, 23)                                \
  X(MintingCoin, 20)                                 \
  X(ImpossibleSecondsRelativeConstraints, 134)       \
  X(ImpossibleSecondsAbsoluteConstraints, 135)       \
  X(ImpossibleHeightRelativeConstraints, 136)        \
  X(ImpossibleHeightAbsoluteConstraints, 137)        \
  X(AssertEphemeralFailed, 140)                      \
  X(EphemeralRelativeCondition, 141)                 \
  X(InvalidSoftforkCondition, 142)                   \
  X(InvalidSoftforkCost, 143)                        \
  X(TooManyAnnouncements, 144)

enum class ErrorCode : uint8_t {
#define ZARN_EC_ENUM(name, number) name,
  ZARN_ERROR_CODES(ZARN_EC_ENUM)
#undef ZARN_EC_ENUM
};

inline constexpr size_t kErrorCodeCount = 0
#define ZARN_EC_COUNT(name, number) +1
    ZARN_ERROR_CODES(ZARN_EC_COUNT)
#undef ZARN_EC_COUNT
    ;

// The external number of a code.
uint32_t to_u32(ErrorCode code) noexcept;
// The variant name ("CostExceeded"), the code's Debug text.
std::string_view error_code_name(ErrorCode code) noexcept;

struct ValidationErr {
  NodePtr node = veriz::kNil;
  ErrorCode code = ErrorCode::GeneratorRuntimeError;

  ValidationErr() = default;
  ValidationErr(NodePtr n, ErrorCode c) : node(n), code(c) {}

  // "cost exceeded" exactly becomes CostExceeded; every other message GeneratorRuntimeError. The
  // machine error's node is kept.
  static ValidationErr from_eval_err(const veriz::EvalErr& err);
  // Any failure of a serialized-program reader: nil, GeneratorRuntimeError.
  template <typename ReadError>
  static ValidationErr from_deserialize_error(const ReadError&) {
    return ValidationErr(veriz::kNil, ErrorCode::GeneratorRuntimeError);
  }

  // "validation error: DoubleSpend".
  std::string display() const;
  bool operator==(const ValidationErr&) const = default;
};

template <typename T>
using ValidationResult = zarn::Result<T, ValidationErr>;
using ValidationStatus = zarn::Result<void, ValidationErr>;

inline zarn::Err<ValidationErr> validation_err(NodePtr n, ErrorCode code) {
  return zarn::Err(ValidationErr(n, code));
}

// List accessors shared by the condition parsers. Each fails with the stated code at the node it
// was given; none of them fails on any other node shape.

// The first of a pair; an atom fails with InvalidCondition.
ValidationResult<NodePtr> list_first(const Allocator& a, NodePtr n);
// The rest of a pair; an atom fails with InvalidCondition.
ValidationResult<NodePtr> list_rest(const Allocator& a, NodePtr n);
// One step of a proper list: (first, rest) for a pair, nullopt at the empty atom; a non-empty
// atom fails with InvalidCondition.
ValidationResult<std::optional<std::pair<NodePtr, NodePtr>>> list_next(const Allocator& a, NodePtr n);
// The bytes of an atom (valid until the arena changes); a pair fails with `code`.
ValidationResult<std::span<const uint8_t>> expect_atom(const Allocator& a, NodePtr n, ErrorCode code);
// Succeeds only for the empty atom; anything else fails with InvalidCondition.
ValidationStatus expect_nil(const Allocator& a, NodePtr n);

}  // namespace zarn::consensus
