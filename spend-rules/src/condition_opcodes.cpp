/*
 * Turns the opcode and argument nodes of a condition into a typed Condition. parse_opcode decides
 * which atoms count as opcodes under the given flags; parse_condition_args then picks a small
 * parser by opcode and must be given only opcodes that parse_opcode accepts. Those parsers check
 * shape, length and range, and return the first failure as a node with an error code. Comparing
 * the parsed values with a coin or the chain is not done here. Two constant tables supply costs,
 * one for single-byte opcodes and one for two-byte ones.
 */
#include "zarn/consensus/condition_opcodes.h"

#include "zarn/consensus/gen/sanitize_int.h"

namespace zarn::consensus {

// Indexed by the low byte of a two-byte opcode; the high byte plays no part, so 0x0105 and 0x0205
// both cost entry 5, which is 135. Entries grow by about a sixteenth each, from 100 to 517000000,
// kept to three significant digits.
const std::array<uint64_t, 256> kTwoByteOpcodeCost = {
    100, 106, 112, 119, 127, 135, 143, 152,
    162, 172, 183, 194, 206, 219, 233, 248,
    263, 280, 297, 316, 336, 357, 379, 403,
    428, 455, 483, 513, 546, 580, 616, 654,
    695, 739, 785, 834, 886, 942, 1000, 1060,
    1130, 1200, 1270, 1350, 1440, 1530, 1620, 1720,
    1830, 1950, 2070, 2200, 2330, 2480, 2640, 2800,
    2980, 3160, 3360, 3570, 3790, 4030, 4280, 4550,
    4840, 5140, 5460, 5800, 6170, 6550, 6960, 7400,
    7860, 8350, 8870, 9430, 10000, 10600, 11300, 12000,
    12700, 13500, 14400, 15300, 16200, 17200, 18300, 19500,
    20700, 22000, 23400, 24800, 26400, 28000, 29800, 31700,
    33600, 35800, 38000, 40400, 42900, 45600, 48400, 51500,
    54700, 58100, 61700, 65600, 69700, 74100, 78700, 83600,
    88800, 94400, 100000, 106000, 113000, 120000, 127000, 135000,
    144000, 153000, 162000, 173000, 183000, 195000, 207000, 220000,
    234000, 249000, 264000, 281000, 298000, 317000, 337000, 358000,
    380000, 404000, 429000, 456000, 485000, 515000, 547000, 582000,
    618000, 657000, 698000, 741000, 788000, 837000, 889000, 945000,
    1000000, 1060000, 1130000, 1200000, 1280000, 1360000, 1440000, 1530000,
    1630000, 1730000, 1840000, 1950000, 2070000, 2200000, 2340000, 2490000,
    2650000, 2810000, 2990000, 3170000, 3370000, 3580000, 3810000, 4050000,
    4300000, 4570000, 4850000, 5160000, 5480000, 5820000, 6190000, 6570000,
    6990000, 7420000, 7890000, 8380000, 8900000, 9460000, 10000000, 10600000,
    11300000, 12000000, 12800000, 13600000, 14400000, 15300000, 16300000, 17300000,
    18400000, 19500000, 20800000, 22100000, 23500000, 24900000, 26500000, 28100000,
    29900000, 31800000, 33800000, 35900000, 38100000, 40500000, 43000000, 45700000,
    48600000, 51600000, 54900000, 58300000, 61900000, 65800000, 69900000, 74300000,
    79000000, 83900000, 89100000, 94700000, 100000000, 106000000, 113000000, 120000000,
    128000000, 136000000, 144000000, 153000000, 163000000, 173000000, 184000000, 196000000,
    208000000, 221000000, 235000000, 249000000, 265000000, 282000000, 299000000, 318000000,
    338000000, 359000000, 382000000, 406000000, 431000000, 458000000, 487000000, 517000000,
};

namespace {

using Kind = Condition::Kind;
using SKind = SanitizedUint::Kind;

struct OpcodeInfo {
  bool known = false;
  bool needs_softfork = false;
  uint64_t cost = 0;
};

// Starts with all 256 rows unknown and fills in those ZARN_CONDITION_OPCODES lists. If two entries
// shared a value, the later would silently replace the earlier.
constexpr std::array<OpcodeInfo, 256> make_opcode_table() {
  std::array<OpcodeInfo, 256> t{};
#define ZARN_OPCODE_ROW(name, value, softfork, cost) t[value] = OpcodeInfo{true, softfork, cost};
  ZARN_CONDITION_OPCODES(ZARN_OPCODE_ROW)
#undef ZARN_OPCODE_ROW
  return t;
}
constexpr std::array<OpcodeInfo, 256> kOpcodes = make_opcode_table();

bool is_atom_empty(const Allocator& a, NodePtr n) { return veriz::is_atom(n) && a.atom_len(n) == 0; }

// With STRICT_ARGS_COUNT, args must hold exactly one element.
ValidationStatus check_one_arg(const Allocator& a, NodePtr args, uint32_t flags) {
  // Without the flag nothing is checked here: extra arguments are ignored, and a missing one is
  // caught by the caller's list_first.
  if ((flags & STRICT_ARGS_COUNT) == 0) return zarn::Ok{};
  const veriz::NodeView v = a.node_view(args);
  if (!v.is_pair()) return validation_err(args, ErrorCode::InvalidCondition);
  // For (x y) the rest is (y), so the error names the surplus list; for (x . 5) it names the atom
  // 5.
  if (!is_atom_empty(a, v.rest)) return validation_err(v.rest, ErrorCode::InvalidCondition);
  return zarn::Ok{};
}

Condition with_node(Kind k, NodePtr n) { return Condition{k, n, veriz::kNil, 0}; }
Condition with_value(Kind k, uint64_t v) { return Condition{k, veriz::kNil, veriz::kNil, v}; }

// The public key and message of an AGG_SIG condition; `after` receives the list after the
// message and `msg_list` the list that starts with the message.
ValidationResult<Condition> parse_agg_sig(const Allocator& a, NodePtr args, Kind k, NodePtr& msg_list,
                                          NodePtr& after) {
  ZARN_TRY(pk, list_first(a, args));
  ZARN_TRY(pk_node, expect_atom_len(a, pk, 48, ErrorCode::InvalidPubkey));
  ZARN_TRY(rest, list_rest(a, args));
  ZARN_TRY(msg, list_first(a, rest));
  ZARN_TRY(msg_node, expect_message(a, msg, ErrorCode::InvalidMessage));
  msg_list = rest;
  // list_first succeeded on rest, so it is a pair and needs no further check. What follows the
  // message is not judged here, since the callers apply different flags to it.
  after = a.node_view(rest).rest;
  return Condition{k, pk_node, msg_node, 0};
}

// A time or height lock: `width` value bytes, then what a negative and a too-long value mean
// (nullopt: the condition fails with `code`).
ValidationResult<Condition> parse_lock(const Allocator& a, NodePtr args, uint32_t flags, Kind k, uint32_t width,
                                       ErrorCode code, std::optional<Kind> on_negative,
                                       std::optional<Kind> on_too_long) {
  ZARN_CHECK(check_one_arg(a, args, flags));
  ZARN_TRY(arg, list_first(a, args));
  ZARN_TRY(v, sanitize_uint(a, arg, width, code));
  switch (v.kind) {
    case SKind::Ok:
      return with_value(k, v.value);
    // A lock such as height >= -1 holds whatever the height, so the ASSERT_ forms pass a skip kind
    // here; the ASSERT_BEFORE_ forms pass nullopt, as height < -1 can never hold. The skip carries
    // 0 because the number no longer matters.
    case SKind::NegativeOverflow:
      if (on_negative) return with_value(*on_negative, 0);
      return validation_err(arg, code);
    // The mirror case: 2^32 does not fit a width of 4, so a before-height lock that large becomes
    // a skip, while an ASSERT_HEIGHT_ lock fails.
    case SKind::PositiveOverflow:
      if (on_too_long) return with_value(*on_too_long, 0);
      return validation_err(arg, code);
  }
  return validation_err(arg, code);
}

ValidationResult<Condition> parse_id32(const Allocator& a, NodePtr args, uint32_t flags, Kind k, ErrorCode code) {
  ZARN_CHECK(check_one_arg(a, args, flags));
  ZARN_TRY(arg, list_first(a, args));
  ZARN_TRY(n, expect_atom_len(a, arg, 32, code));
  return with_node(k, n);
}

ValidationResult<Condition> parse_msg(const Allocator& a, NodePtr args, uint32_t flags, Kind k, ErrorCode code) {
  ZARN_CHECK(check_one_arg(a, args, flags));
  ZARN_TRY(arg, list_first(a, args));
  ZARN_TRY(n, expect_message(a, arg, code));
  return with_node(k, n);
}

ValidationResult<Condition> parse_amount_arg(const Allocator& a, NodePtr args, uint32_t flags, Kind k,
                                             ErrorCode code) {
  ZARN_CHECK(check_one_arg(a, args, flags));
  ZARN_TRY(arg, list_first(a, args));
  ZARN_TRY(v, parse_amount(a, arg, code));
  return with_value(k, v);
}

// A number where either overflow fails with `code`.
ValidationResult<Condition> parse_uint_arg(const Allocator& a, NodePtr args, uint32_t flags, Kind k,
                                           uint32_t width, ErrorCode code) {
  ZARN_CHECK(check_one_arg(a, args, flags));
  ZARN_TRY(arg, list_first(a, args));
  ZARN_TRY(v, sanitize_uint(a, arg, width, code));
  if (v.kind != SKind::Ok) return validation_err(arg, code);
  return with_value(k, v.value);
}

// Reads (puzzle_hash amount) with an optional third element holding a memo list. Only the first
// item of that list can matter, as the hint; later memos are not inspected.
ValidationResult<Condition> parse_create_coin(const Allocator& a, NodePtr args, uint32_t flags) {
  ZARN_TRY(ph_arg, list_first(a, args));
  ZARN_TRY(ph, expect_atom_len(a, ph_arg, 32, ErrorCode::InvalidPuzzleHash));
  ZARN_TRY(rest, list_rest(a, args));
  ZARN_TRY(amount_node, list_first(a, rest));
  ZARN_TRY(amount, sanitize_uint(a, amount_node, 8, ErrorCode::InvalidCoinAmount));
  // A number that is negative or too large gets its own code, with external number 124 or 16
  // instead of the 10 of InvalidCoinAmount, so the cases must stay separate.
  if (amount.kind == SKind::NegativeOverflow) return validation_err(amount_node, ErrorCode::NegativeAmount);
  if (amount.kind == SKind::PositiveOverflow) return validation_err(amount_node, ErrorCode::AmountExceedsMaximum);
  const NodePtr after = a.node_view(rest).rest;
  NodePtr hint = veriz::kNil;
  const veriz::NodeView av = a.node_view(after);
  // No third element. A non-empty terminator, as in (ph amount . 7), passes unless
  // STRICT_ARGS_COUNT is set; atom_len may be asked because after is known to be an atom.
  if (!av.is_pair()) {
    if ((flags & STRICT_ARGS_COUNT) && a.atom_len(after) != 0) {
      return validation_err(after, ErrorCode::InvalidCondition);
    }
  } else {
    ZARN_CHECK(check_memo_list_end(a, after, flags));
    const veriz::NodeView memos = a.node_view(av.first);
    // For (ph 100 (h x)), after is ((h x)) and h becomes the hint. A memo argument that is an
    // atom, or a first memo that is a pair or longer than 32 bytes, leaves the hint nil without
    // failing the condition.
    if (memos.is_pair() && veriz::is_atom(memos.first) && a.atom_len(memos.first) <= 32) hint = memos.first;
  }
  return Condition{Kind::CreateCoin, ph, hint, amount.value};
}

}  // namespace

// The bound keeps two-byte opcodes from indexing past the table. They give 0 here, as do unlisted
// bytes; the cost of a two-byte opcode arrives instead as the value of its Softfork condition.
uint64_t condition_cost(ConditionOpcode op) noexcept { return op < 256 ? kOpcodes[op].cost : 0; }

std::optional<ConditionOpcode> parse_opcode(const Allocator& a, NodePtr node, uint32_t flags) noexcept {
  if (veriz::is_pair(node)) return std::nullopt;
  const std::span<const uint8_t> b = a.atom(node);
  const bool softfork = (flags & ENABLE_SOFTFORK_CONDITION) != 0;
  if (b.size() == 1) {
    const OpcodeInfo& info = kOpcodes[b[0]];
    if (!info.known || (info.needs_softfork && !softfork)) return std::nullopt;
    return b[0];
  }
  // A zero high byte is refused, so 00 33 cannot be a second spelling of 33, and every two-byte
  // result is at least 256, which parse_condition_args uses to tell the forms apart. Bytes 01 05
  // give 0x0105, or 261.
  if (b.size() == 2 && b[0] != 0 && softfork) return static_cast<ConditionOpcode>((b[0] << 8) | b[1]);
  return std::nullopt;
}

ValidationResult<NodePtr> expect_atom_len(const Allocator& a, NodePtr node, uint32_t len, ErrorCode code) {
  if (veriz::is_pair(node) || a.atom_len(node) != len) return validation_err(node, code);
  return node;
}

ValidationResult<NodePtr> expect_message(const Allocator& a, NodePtr node, ErrorCode code) {
  if (veriz::is_pair(node) || a.atom_len(node) > kMaxMessageLength) return validation_err(node, code);
  return node;
}

ValidationStatus check_memo_list_end(const Allocator& a, NodePtr node, uint32_t flags) {
  if ((flags & STRICT_ARGS_COUNT) == 0) return zarn::Ok{};
  // Reads rest without testing the node, so the caller must already know it is a pair, as
  // parse_create_coin does. The node is the list whose first element is the memo list, not the
  // memo list itself.
  const NodePtr rest = a.node_view(node).rest;
  if (!is_atom_empty(a, rest)) return validation_err(rest, ErrorCode::InvalidCondition);
  return zarn::Ok{};
}

ValidationResult<Condition> parse_condition_args(const Allocator& a, NodePtr args, ConditionOpcode op,
                                                 uint32_t flags) {
  // For two-byte opcodes args is never examined, so malformed arguments cannot fail. 0x0105 takes
  // entry 5 and yields Softfork with value 135.
  if (op >= 256) {
    if (flags & NO_UNKNOWN_CONDS) return validation_err(args, ErrorCode::InvalidConditionOpcode);
    return with_value(Kind::Softfork, kTwoByteOpcodeCost[op & 0xFF]);
  }
  switch (op) {
    case NO_OP_CONDITION:
      return with_value(Kind::Skip, 0);
    case AGG_SIG_PARENT:
    case AGG_SIG_PUZZLE:
    case AGG_SIG_AMOUNT:
    case AGG_SIG_PUZZLE_AMOUNT:
    case AGG_SIG_PARENT_AMOUNT:
    case AGG_SIG_PARENT_PUZZLE: {
      // This arithmetic needs the six opcodes and the six Kind values from AggSigParent on to be
      // consecutive and in the same order; inserting into or reordering either list would silently
      // yield the wrong kind.
      const Kind k = static_cast<Kind>(static_cast<uint8_t>(Kind::AggSigParent) + (op - AGG_SIG_PARENT));
      NodePtr msg_list = veriz::kNil, after = veriz::kNil;
      ZARN_TRY(c, parse_agg_sig(a, args, k, msg_list, after));
      if ((flags & STRICT_ARGS_COUNT) && !is_atom_empty(a, after)) {
        return validation_err(after, ErrorCode::InvalidCondition);
      }
      return c;
    }
    case AGG_SIG_UNSAFE:
    case AGG_SIG_ME: {
      NodePtr msg_list = veriz::kNil, after = veriz::kNil;
      ZARN_TRY(c, parse_agg_sig(a, args, op == AGG_SIG_ME ? Kind::AggSigMe : Kind::AggSigUnsafe, msg_list, after));
      // There are three levels of strictness: COND_ARGS_NIL demands an empty terminator, neither
      // flag refuses only a further argument, and AGG_SIG_ARGS alone accepts any tail.
      // STRICT_ARGS_COUNT is not consulted for these two opcodes. Under COND_ARGS_NIL the error
      // names the tail, otherwise the list starting at the message.
      if (flags & COND_ARGS_NIL) {
        if (!is_atom_empty(a, after)) return validation_err(after, ErrorCode::InvalidCondition);
      } else if ((flags & AGG_SIG_ARGS) == 0) {
        if (veriz::is_pair(after)) return validation_err(msg_list, ErrorCode::InvalidCondition);
      }
      return c;
    }
    case CREATE_COIN:
      return parse_create_coin(a, args, flags);
    case RESERVE_FEE:
      return parse_amount_arg(a, args, flags, Kind::ReserveFee, ErrorCode::ReserveFeeConditionFailed);
    case CREATE_COIN_ANNOUNCEMENT:
      return parse_msg(a, args, flags, Kind::CreateCoinAnnouncement, ErrorCode::InvalidCoinAnnouncement);
    case ASSERT_COIN_ANNOUNCEMENT:
      return parse_id32(a, args, flags, Kind::AssertCoinAnnouncement, ErrorCode::AssertCoinAnnouncementFailed);
    case CREATE_PUZZLE_ANNOUNCEMENT:
      return parse_msg(a, args, flags, Kind::CreatePuzzleAnnouncement, ErrorCode::InvalidPuzzleAnnouncement);
    case ASSERT_PUZZLE_ANNOUNCEMENT:
      return parse_id32(a, args, flags, Kind::AssertPuzzleAnnouncement, ErrorCode::AssertPuzzleAnnouncementFailed);
    case ASSERT_CONCURRENT_SPEND:
      return parse_id32(a, args, flags, Kind::AssertConcurrentSpend, ErrorCode::AssertConcurrentSpendFailed);
    case ASSERT_CONCURRENT_PUZZLE:
      return parse_id32(a, args, flags, Kind::AssertConcurrentPuzzle, ErrorCode::AssertConcurrentPuzzleFailed);
    case ASSERT_MY_COIN_ID:
      return parse_id32(a, args, flags, Kind::AssertMyCoinId, ErrorCode::AssertMyCoinIdFailed);
    case ASSERT_MY_PARENT_ID:
      return parse_id32(a, args, flags, Kind::AssertMyParentId, ErrorCode::AssertMyParentIdFailed);
    case ASSERT_MY_PUZZLEHASH:
      return parse_id32(a, args, flags, Kind::AssertMyPuzzlehash, ErrorCode::AssertMyPuzzlehashFailed);
    case ASSERT_MY_AMOUNT:
      return parse_amount_arg(a, args, flags, Kind::AssertMyAmount, ErrorCode::AssertMyAmountFailed);
    case ASSERT_MY_BIRTH_SECONDS:
      return parse_uint_arg(a, args, flags, Kind::AssertMyBirthSeconds, 8, ErrorCode::AssertMyBirthSecondsFailed);
    case ASSERT_MY_BIRTH_HEIGHT:
      return parse_uint_arg(a, args, flags, Kind::AssertMyBirthHeight, 4, ErrorCode::AssertMyBirthHeightFailed);
    case ASSERT_EPHEMERAL:
      if ((flags & STRICT_ARGS_COUNT) && !is_atom_empty(a, args)) {
        return validation_err(args, ErrorCode::InvalidCondition);
      }
      return with_value(Kind::AssertEphemeral, 0);
    // A negative relative lock becomes SkipRelativeCondition rather than Skip, which still tells
    // the caller that a relative condition was present.
    case ASSERT_SECONDS_RELATIVE:
      return parse_lock(a, args, flags, Kind::AssertSecondsRelative, 8, ErrorCode::AssertSecondsRelative,
                        Kind::SkipRelativeCondition, std::nullopt);
    case ASSERT_SECONDS_ABSOLUTE:
      return parse_lock(a, args, flags, Kind::AssertSecondsAbsolute, 4, ErrorCode::AssertSecondsAbsolute, Kind::Skip,
                        std::nullopt);
    case ASSERT_HEIGHT_RELATIVE:
      return parse_lock(a, args, flags, Kind::AssertHeightRelative, 4, ErrorCode::AssertHeightRelative,
                        Kind::SkipRelativeCondition, std::nullopt);
    case ASSERT_HEIGHT_ABSOLUTE:
      return parse_lock(a, args, flags, Kind::AssertHeightAbsolute, 4, ErrorCode::AssertHeightAbsolute, Kind::Skip,
                        std::nullopt);
    case ASSERT_BEFORE_SECONDS_RELATIVE:
      return parse_lock(a, args, flags, Kind::AssertBeforeSecondsRelative, 8,
                        ErrorCode::AssertBeforeSecondsRelative, std::nullopt, Kind::SkipRelativeCondition);
    case ASSERT_BEFORE_SECONDS_ABSOLUTE:
      return parse_lock(a, args, flags, Kind::AssertBeforeSecondsAbsolute, 8,
                        ErrorCode::AssertBeforeSecondsAbsolute, std::nullopt, Kind::Skip);
    case ASSERT_BEFORE_HEIGHT_RELATIVE:
      return parse_lock(a, args, flags, Kind::AssertBeforeHeightRelative, 4, ErrorCode::AssertBeforeHeightRelative,
                        std::nullopt, Kind::SkipRelativeCondition);
    case ASSERT_BEFORE_HEIGHT_ABSOLUTE:
      return parse_lock(a, args, flags, Kind::AssertBeforeHeightAbsolute, 4, ErrorCode::AssertBeforeHeightAbsolute,
                        std::nullopt, Kind::Skip);
    // Only the first argument is read, and surplus ones pass even with STRICT_ARGS_COUNT. The
    // number counts units, so 3 becomes 3 * SOFTFORK_COST_UNIT in the condition's value.
    case SOFTFORK: {
      if (flags & NO_UNKNOWN_CONDS) return validation_err(args, ErrorCode::InvalidConditionOpcode);
      ZARN_TRY(arg, list_first(a, args));
      ZARN_TRY(v, sanitize_uint(a, arg, 4, ErrorCode::InvalidSoftforkCost));
      if (v.kind != SKind::Ok) return validation_err(args, ErrorCode::InvalidSoftforkCost);
      return with_value(Kind::Softfork, v.value * SOFTFORK_COST_UNIT);
    }
    default:
      break;
  }
  // An opcode below 256 without a case is a programming error, not bad input, so a new row in
  // ZARN_CONDITION_OPCODES needs a case in this switch too.
  veriz::fatal("parse_condition_args: opcode was not recognised");
}

}  // namespace zarn::consensus
