/*
 * Turns a fuzz input into the arguments of a generator run and judges what the run returns. The
 * control byte supplies the flags and the extra budget, and the bytes after it become the program
 * and, on request, one block reference. After a run, a harness passes a success to the result
 * checks or a failure to the error check, together with the same arena, because results and errors
 * hold node handles that mean nothing elsewhere. Every check ends in one abort helper, so the
 * first broken rule stops the process with its message.
 */
#include "spend_rules_common.h"

#include <cstdio>
#include <cstdlib>

#include "veriz/serde.h"
#include "zarn/consensus/coin_id.h"

namespace spend_fuzz {

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "spend-rules check failed: %s\n", what);
    std::abort();
  }
}

// Control byte bits 0 to 3 choose flags; the harnesses use the others themselves.
uint32_t flags_from(uint8_t control) {
  uint32_t f = 0;
  if (control & 0x01) f |= ALLOW_BACKREFS;
  if (control & 0x02) f |= MEMPOOL_MODE;
  if (control & 0x04) f |= ENABLE_SOFTFORK_CONDITION;
  if (control & 0x08) f |= AGG_SIG_ARGS;
  return f;
}

// Two bits of the control byte: the budget granted beyond the byte cost (0 makes the first run
// start with nothing left).
uint64_t extra_budget(uint8_t two_bits) {
  static constexpr uint64_t kBudgets[4] = {0, 100'000, 3'000'000, 30'000'000};
  // The mask drops higher bits, so callers may pass a shifted control byte: 0xC0 >> 5 is 6, which
  // masks to 2 and picks 3,000,000.
  return kBudgets[two_bits & 3];
}

std::optional<GeneratorInput> generator_input(const uint8_t* data, size_t size) {
  if (size < 1) return std::nullopt;
  // The spans borrow the fuzzer's buffer, so the result must not outlive it. A one-byte input
  // gives an empty program.
  GeneratorInput in{data[0], std::span<const uint8_t>(data + 1, size - 1), flags_from(data[0]), 0, {}};
  in.max_cost = in.program.size() * kGeneratorByteCost + extra_budget(in.control >> 5);
  if (in.control & 0x80) {
    // The program keeps its trailing bytes; the reference is a second view of them. With 10 bytes
    // and a first value of 4, it covers the last 6. If the length can't be measured or nothing
    // follows, there is no reference.
    if (auto len = veriz::measure_serialized_length(in.program); len.ok() && *len < in.program.size()) {
      in.refs.push_back(in.program.subspan(static_cast<size_t>(*len)));
    }
  }
  return in;
}

namespace {

void check_atom(const veriz::Allocator& a, NodePtr n, uint32_t min_len, uint32_t max_len, const char* what) {
  // Must come first, since only an atom has a length to read.
  require(veriz::is_atom(n), what);
  const uint32_t len = a.atom_len(n);
  require(len >= min_len && len <= max_len, what);
}

void check_sigs(const veriz::Allocator& a, const AggSigList& list) {
  for (const auto& [pk, msg] : list) {
    check_atom(a, pk, 48, 48, "signature key is 48 bytes");
    check_atom(a, msg, 0, kMaxMessageLength, "signed message fits");
  }
}

}  // namespace

// A cost within the limit, coin ids that match their coins, amounts that add up, well-formed
// condition payloads, and windows that are not empty.
void check_result(const veriz::Allocator& a, const NodeSpendBundleConditions& r, uint64_t max_cost,
                  bool whole_bundle, bool eligibility) {
  require(r.cost <= max_cost, "cost within the limit");
  // 128 bits wide, so that adding up 64-bit amounts can't wrap: two coins of UINT64_MAX already
  // exceed 64 bits.
  uint128_t removals = 0;
  uint128_t additions = 0;
  for (size_t i = 0; i < r.spends.size(); ++i) {
    const NodeSpend& s = r.spends[i];
    // Both lengths are proved before the fixed 32-byte spans below are built over the atoms' data.
    check_atom(a, s.parent_id, 32, 32, "parent id is 32 bytes");
    check_atom(a, s.puzzle_hash, 32, 32, "puzzle hash is 32 bytes");
    const Hash32 id = coin_id(std::span<const uint8_t, 32>(a.atom(s.parent_id).data(), 32),
                              std::span<const uint8_t, 32>(a.atom(s.puzzle_hash).data(), 32), s.coin_amount);
    require(id == s.coin_id, "coin id matches the coin");
    if (whole_bundle) {
      for (size_t j = 0; j < i; ++j) require(r.spends[j].coin_id != s.coin_id, "no coin spent twice");
    }
    removals += s.coin_amount;
    for (const NewCoin& c : s.create_coin) {
      additions += c.amount;
      if (c.hint != veriz::kNil) check_atom(a, c.hint, 0, 32, "hint fits 32 bytes");
    }
    check_sigs(a, s.agg_sig_me);
    check_sigs(a, s.agg_sig_parent);
    check_sigs(a, s.agg_sig_puzzle);
    check_sigs(a, s.agg_sig_amount);
    check_sigs(a, s.agg_sig_puzzle_amount);
    check_sigs(a, s.agg_sig_parent_amount);
    check_sigs(a, s.agg_sig_parent_puzzle);
    // The bounds are compared only when both are present, and strictly: 10 with 11 passes, 10 with
    // 10 is an empty window.
    if (s.seconds_relative && s.before_seconds_relative) {
      require(*s.seconds_relative < *s.before_seconds_relative, "relative seconds window open");
    }
    if (s.height_relative && s.before_height_relative) {
      require(*s.height_relative < *s.before_height_relative, "relative height window open");
    }
    const bool relative = s.height_relative || s.seconds_relative || s.before_height_relative ||
                          s.before_seconds_relative || s.birth_height || s.birth_seconds;
    // Checked one way only: a flag without any of these fields passes.
    if (relative) require(s.flags & HAS_RELATIVE_CONDITION, "relative conditions are flagged");
    if (eligibility) {
      require((s.flags & ~(ELIGIBLE_FOR_DEDUP | HAS_RELATIVE_CONDITION | ELIGIBLE_FOR_FF)) == 0, "known flags");
      if (s.flags & ELIGIBLE_FOR_FF) require(s.coin_amount % 2 == 1, "fast-forward needs an odd amount");
    } else {
      require((s.flags & ~HAS_RELATIVE_CONDITION) == 0, "no eligibility without its visitor");
    }
  }
  check_sigs(a, r.agg_sig_unsafe);
  require(additions == r.addition_amount, "addition amount is the sum of the outputs");
  if (whole_bundle) {
    require(removals == r.removal_amount, "removal amount is the sum of the coins");
    // Comes before the fee check, whose subtraction relies on it: 100 in and 90 out leave 10,
    // enough for a fee of up to 10.
    require(r.removal_amount >= r.addition_amount, "no coins minted");
    require(r.removal_amount - r.addition_amount >= r.reserve_fee, "fee covered");
    if (r.before_height_absolute) require(*r.before_height_absolute > r.height_absolute, "height window open");
    if (r.before_seconds_absolute) require(*r.before_seconds_absolute > r.seconds_absolute, "seconds window open");
  } else {
    require(r.spends.size() == 1, "a puzzle run makes one spend");
  }
}

void check_error(const veriz::Allocator& a, const ValidationErr& e) {
  require(static_cast<size_t>(e.code) < kErrorCodeCount, "known error code");
  if (veriz::is_atom(e.node)) {
    // An atom's handle is the bitwise complement of its index, so ~5 needs at least 6 atoms; a
    // pair's handle is the index itself.
    require(static_cast<size_t>(~e.node) < a.atom_count(), "error atom is in the arena");
  } else {
    require(static_cast<size_t>(e.node) < a.pair_count(), "error pair is in the arena");
  }
}

}  // namespace spend_fuzz
