// ZarnDialect: the machine's operator set, configured by the run flags word.
//
// It names the three keywords the interpreter handles itself (quote 01, apply 02, softfork 24,
// matched by exact bytes), says which softfork extensions exist and whether operators with no
// meaning are tolerated, and routes every other operator atom to its operator.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "veriz/allocator.h"
#include "veriz/node.h"

namespace veriz {

// The machine's bits of the run flags word; every other bit belongs to the spend rules.
struct KespFlags {
  // Operators with no meaning fail "unimplemented operator", and a refused softfork extension
  // fails, instead of being charged and yielding nil.
  static constexpr uint32_t NO_UNKNOWN_OPS = 0x0002;
  // The run's arena gets the reduced heap, pair and atom limits (read by the arena's creator).
  static constexpr uint32_t LIMIT_HEAP = 0x0004;
  // Softfork extension 0 is accepted and selects OperatorSet::Bls.
  static constexpr uint32_t ENABLE_BLS_OPS = 0x0010;
  // Opcodes 48 to 61 are available outside any softfork guard.
  static constexpr uint32_t ENABLE_BLS_OPS_OUTSIDE_GUARD = 0x0020;
  // The four-byte secp256k1 and secp256r1 verifiers are available.
  static constexpr uint32_t ENABLE_SECP_OPS = 0x0040;
  // Opcode 19 "/" runs op_div instead of op_div_deprecated.
  static constexpr uint32_t ENABLE_FIXED_DIV = 0x0080;
  // The run's arena gets reduced pair and atom limits (read by the arena's creator).
  static constexpr uint32_t LIMIT_OBJECTS = 0x10000;
};

// The operators in force: Default outside any softfork guard, Bls inside one opened with
// extension 0.
enum class OperatorSet : uint32_t { Default = 0, Bls = 1 };

// The four-byte opcodes of the ECDSA verifiers, read big-endian.
inline constexpr uint32_t kSecp256k1VerifyOpcode = 0x13d61f00;
inline constexpr uint32_t kSecp256r1VerifyOpcode = 0x1c3a8f00;

class ZarnDialect {
 public:
  static constexpr uint8_t kQuoteKeyword = 0x01;
  static constexpr uint8_t kApplyKeyword = 0x02;
  static constexpr uint8_t kSoftforkKeyword = 0x24;

  // Stores the whole flags word unchanged.
  explicit constexpr ZarnDialect(uint32_t flags) noexcept : flags_(flags) {}

  uint32_t flags() const noexcept { return flags_; }

  // Runs the operator that the atom `op` names on `args` with the budget `max_cost`, or the
  // unknown-operator rule when it names none in `set` under these flags.
  EvalResult dispatch_op(Allocator& a, NodePtr op, NodePtr args, uint64_t max_cost, OperatorSet set) const;

  std::span<const uint8_t> quote_keyword() const noexcept { return {&kQuoteKeyword, 1}; }
  std::span<const uint8_t> apply_keyword() const noexcept { return {&kApplyKeyword, 1}; }
  std::span<const uint8_t> softfork_keyword() const noexcept { return {&kSoftforkKeyword, 1}; }

  // Bls for extension 0 with ENABLE_BLS_OPS; nothing else is accepted.
  std::optional<OperatorSet> softfork_operator_set(uint32_t extension) const noexcept {
    if (extension == 0 && (flags_ & KespFlags::ENABLE_BLS_OPS)) return OperatorSet::Bls;
    return std::nullopt;
  }

  // True when NO_UNKNOWN_OPS is clear.
  bool allows_unknown_ops() const noexcept { return (flags_ & KespFlags::NO_UNKNOWN_OPS) == 0; }

  // The fallback for atoms that name no operator: "unimplemented operator" (node = op) with
  // NO_UNKNOWN_OPS, otherwise op_unknown.
  static EvalResult unknown_operator(Allocator& a, NodePtr op, NodePtr args, uint32_t flags, uint64_t max_cost);

 private:
  uint32_t flags_;
};

// The operations the interpreter consults; ZarnDialect is the one implementation.
template <class D>
concept Dialect = requires(const D& d, Allocator& a, NodePtr n, uint64_t c, OperatorSet s, uint32_t e) {
  { d.dispatch_op(a, n, n, c, s) } -> std::same_as<EvalResult>;
  { d.quote_keyword() } -> std::same_as<std::span<const uint8_t>>;
  { d.apply_keyword() } -> std::same_as<std::span<const uint8_t>>;
  { d.softfork_keyword() } -> std::same_as<std::span<const uint8_t>>;
  { d.softfork_operator_set(e) } -> std::same_as<std::optional<OperatorSet>>;
  { d.allows_unknown_ops() } -> std::same_as<bool>;
};
static_assert(Dialect<ZarnDialect>);

// The name an operator's error texts begin with ("i", "sha256", ...), for the one-byte opcodes
// and the two four-byte verifiers; empty for atoms that name no operator or whose operator names
// itself nowhere.
std::string_view operator_name(std::span<const uint8_t> op) noexcept;

}  // namespace veriz
