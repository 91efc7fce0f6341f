// The condition language: flag bits, opcodes with their costs, the parsed Condition and the
// argument parser. Every rule here is consensus.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "zarn/consensus/validation_error.h"

namespace zarn::consensus {

// Spend-rule bits of the flags word (the machine's own bits share the same word).
inline constexpr uint32_t NO_UNKNOWN_CONDS = 0x20000;
inline constexpr uint32_t COND_ARGS_NIL = 0x40000;
inline constexpr uint32_t STRICT_ARGS_COUNT = 0x80000;
inline constexpr uint32_t NO_RELATIVE_CONDITIONS_ON_EPHEMERAL = 0x200000;
inline constexpr uint32_t ENABLE_SOFTFORK_CONDITION = 0x400000;
inline constexpr uint32_t AGG_SIG_ARGS = 0x800000;
inline constexpr uint32_t LIMIT_ANNOUNCES = 0x1000000;
inline constexpr uint32_t ALLOW_BACKREFS = 0x2000000;
inline constexpr uint32_t ANALYZE_SPENDS = 0x4000000;
// Machine bits that the spend rules read (arena limits) or export as part of MEMPOOL_MODE.
inline constexpr uint32_t NO_UNKNOWN_OPS = 0x2;
inline constexpr uint32_t LIMIT_HEAP = 0x4;
inline constexpr uint32_t LIMIT_OBJECTS = 0x10000;
inline constexpr uint32_t MEMPOOL_MODE = NO_UNKNOWN_OPS | LIMIT_HEAP | NO_UNKNOWN_CONDS | COND_ARGS_NIL |
                                         STRICT_ARGS_COUNT | NO_RELATIVE_CONDITIONS_ON_EPHEMERAL |
                                         LIMIT_ANNOUNCES | ANALYZE_SPENDS;
static_assert(MEMPOOL_MODE == 0x52E0006);

// Costs and limits of the spend rules.
inline constexpr uint64_t AGG_SIG_COST = 1200000;
inline constexpr uint64_t CREATE_COIN_COST = 1800000;
inline constexpr uint64_t SOFTFORK_COST_UNIT = 10000;     // per unit of SOFTFORK's first argument
inline constexpr uint64_t kGeneratorByteCost = 12000;     // per byte of a block's generator
inline constexpr uint32_t kMaxMessageLength = 1024;       // bytes of a signed or announced message
inline constexpr uint32_t kMaxAnnouncementsPerSpend = 1024;  // opcodes 60 to 65, with LIMIT_ANNOUNCES

// One-byte opcodes: name, value, whether ENABLE_SOFTFORK_CONDITION is needed, cost charged before
// the arguments are read.
#define ZARN_CONDITION_OPCODES(X)                     \
  X(NO_OP_CONDITION, 1, false, 0)                     \
  X(AGG_SIG_PARENT, 43, true, AGG_SIG_COST)           \
  X(AGG_SIG_PUZZLE, 44, true, AGG_SIG_COST)           \
  X(AGG_SIG_AMOUNT, 45, true, AGG_SIG_COST)           \
  X(AGG_SIG_PUZZLE_AMOUNT, 46, true, AGG_SIG_COST)    \
  X(AGG_SIG_PARENT_AMOUNT, 47, true, AGG_SIG_COST)    \
  X(AGG_SIG_PARENT_PUZZLE, 48, true, AGG_SIG_COST)    \
  X(AGG_SIG_UNSAFE, 49, false, AGG_SIG_COST)          \
  X(AGG_SIG_ME, 50, false, AGG_SIG_COST)              \
  X(CREATE_COIN, 51, false, CREATE_COIN_COST)         \
  X(RESERVE_FEE, 52, false, 0)                        \
  X(CREATE_COIN_ANNOUNCEMENT, 60, false, 0)           \
  X(ASSERT_COIN_ANNOUNCEMENT, 61, false, 0)           \
  X(CREATE_PUZZLE_ANNOUNCEMENT, 62, false, 0)         \
  X(ASSERT_PUZZLE_ANNOUNCEMENT, 63, false, 0)         \
  X(ASSERT_CONCURRENT_SPEND, 64, false, 0)            \
  X(ASSERT_CONCURRENT_PUZZLE, 65, false, 0)           \
  X(ASSERT_MY_COIN_ID, 70, false, 0)                  \
  X(ASSERT_MY_PARENT_ID, 71, false, 0)                \
  X(ASSERT_MY_PUZZLEHASH, 72, false, 0)               \
  X(ASSERT_MY_AMOUNT, 73, false, 0)                   \
  X(ASSERT_MY_BIRTH_SECONDS, 74, false, 0)            \
  X(ASSERT_MY_BIRTH_HEIGHT, 75, false, 0)             \
  X(ASSERT_EPHEMERAL, 76, false, 0)                   \
  X(ASSERT_SECONDS_RELATIVE, 80, false, 0)            \
  X(ASSERT_SECONDS_ABSOLUTE, 81, false, 0)            \
  X(ASSERT_HEIGHT_RELATIVE, 82, false, 0)             \
  X(ASSERT_HEIGHT_ABSOLUTE, 83, false, 0)             \
  X(ASSERT_BEFORE_SECONDS_RELATIVE, 84, false, 0)     \
  X(ASSERT_BEFORE_SECONDS_ABSOLUTE, 85, false, 0)     \
  X(ASSERT_BEFORE_HEIGHT_RELATIVE, 86, false, 0)      \
  X(ASSERT_BEFORE_HEIGHT_ABSOLUTE, 87, false, 0)      \
  X(SOFTFORK, 90, true, 0)

using ConditionOpcode = uint16_t;
#define ZARN_OPCODE_CONST(name, value, softfork, cost) inline constexpr ConditionOpcode name = value;
ZARN_CONDITION_OPCODES(ZARN_OPCODE_CONST)
#undef ZARN_OPCODE_CONST

// The cost the condition loop charges for `op` before reading its arguments (0 for most).
uint64_t condition_cost(ConditionOpcode op) noexcept;

// The cost of a two-byte opcode, indexed by its low byte: 100 * 1.0625^i truncated, then cut to
// its three leading significant digits.
extern const std::array<uint64_t, 256> kTwoByteOpcodeCost;

// A parsed condition: the variant and its payload. The node fields and the value hold what the
// variant's row says; the others stay unset.
struct Condition {
  enum class Kind : uint8_t {
    AggSigUnsafe,
    AggSigMe,
    AggSigParent,
    AggSigPuzzle,
    AggSigAmount,
    AggSigPuzzleAmount,
    AggSigParentAmount,
    AggSigParentPuzzle,
    CreateCoin,                // n1 puzzle hash, n2 hint (nil when none), value amount
    ReserveFee,                // value
    CreateCoinAnnouncement,    // n1 message
    CreatePuzzleAnnouncement,  // n1 message
    AssertCoinAnnouncement,    // n1 announcement id
    AssertPuzzleAnnouncement,  // n1 announcement id
    AssertConcurrentSpend,     // n1 coin id
    AssertConcurrentPuzzle,    // n1 puzzle hash
    AssertMyCoinId,            // n1
    AssertMyParentId,          // n1
    AssertMyPuzzlehash,        // n1
    AssertMyAmount,            // value
    AssertMyBirthSeconds,      // value
    AssertMyBirthHeight,       // value (u32)
    AssertSecondsRelative,
    AssertSecondsAbsolute,
    AssertHeightRelative,      // value (u32)
    AssertHeightAbsolute,      // value (u32)
    AssertBeforeSecondsRelative,
    AssertBeforeSecondsAbsolute,
    AssertBeforeHeightRelative,  // value (u32)
    AssertBeforeHeightAbsolute,  // value (u32)
    AssertEphemeral,
    Softfork,                  // value: cost
    Skip,
    SkipRelativeCondition,
  };
  Kind kind = Kind::Skip;
  NodePtr n1 = veriz::kNil;  // AggSig*: public key
  NodePtr n2 = veriz::kNil;  // AggSig*: message
  uint64_t value = 0;

  bool operator==(const Condition&) const = default;
};

// The opcode of `node` under `flags`, or nullopt when it is not recognised.
std::optional<ConditionOpcode> parse_opcode(const Allocator& a, NodePtr node, uint32_t flags) noexcept;

// Reads the arguments `args` (the condition list after its opcode) of the recognised opcode `op`.
ValidationResult<Condition> parse_condition_args(const Allocator& a, NodePtr args, ConditionOpcode op,
                                                 uint32_t flags);

// The node when it is an atom of exactly `len` bytes, else fails with (node, code).
ValidationResult<NodePtr> expect_atom_len(const Allocator& a, NodePtr node, uint32_t len, ErrorCode code);
// The node when it is an atom of at most 1,024 bytes, else fails with (node, code).
ValidationResult<NodePtr> expect_message(const Allocator& a, NodePtr node, ErrorCode code);
// With STRICT_ARGS_COUNT, the pair `node` must end after its first element.
ValidationStatus check_memo_list_end(const Allocator& a, NodePtr node, uint32_t flags);

}  // namespace zarn::consensus
