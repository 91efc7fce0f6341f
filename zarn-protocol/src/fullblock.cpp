/*
 * Collects a block's distinct reward claims and tests whether its proofs are compact. The claims
 * pass through a hash set with per-thread random keys, so their order in the result is
 * unspecified.
 */
#include "zarn/protocol/fullblock.h"

#include <random>
#include <unordered_set>

#include "zarn/platform/siphash.h"

namespace zarn {

namespace {

// Keys for the hash sets of this thread: drawn once from the operating system; every new set takes
// the next k0, so no two sets share keys.
struct SetKeys {
  uint64_t k0, k1;
  SetKeys() {
    std::random_device rd;
    // Each draw gives 32 bits, so two are joined; widening before the shift keeps the upper half.
    k0 = (uint64_t(rd()) << 32) | rd();
    k1 = (uint64_t(rd()) << 32) | rd();
  }
};

struct CoinHasher {
  uint64_t k0, k1;
  size_t operator()(const Coin& c) const noexcept {
    SipHasher13 h(k0, k1);
    h.write(c.parent_coin_info.data(), 32);
    h.write(c.puzzle_hash.data(), 32);
    h.write_u64(c.amount);
    return size_t(h.finish());
  }
};

CoinHasher fresh_hasher() {
  thread_local SetKeys keys;
  return CoinHasher{keys.k0++, keys.k1};
}

}  // namespace

// Duplicates collapse: claims A, B, A give two coins. Without transactions info the result is
// empty.
std::vector<Coin> FullBlock::included_reward_coins() const {
  if (!transactions_info.has_value()) return {};
  const std::vector<Coin>& claims = transactions_info->reward_claims_incorporated;
  std::unordered_set<Coin, CoinHasher> set(claims.size(), fresh_hasher());
  for (const Coin& c : claims) set.insert(c);
  return std::vector<Coin>(set.begin(), set.end());
}

// Stops at the first proof that is not compact. Absent optional proofs do not count against the
// block, but the infusion-point proof is always tested.
bool FullBlock::is_fully_compactified() const noexcept {
  for (const EndOfSubSlotBundle& sub_slot : finished_sub_slots) {
    const SubSlotProofs& proofs = sub_slot.proofs;
    if (!is_compact_proof(proofs.challenge_chain_slot_proof)) return false;
    if (proofs.infused_challenge_chain_slot_proof.has_value() &&
        !is_compact_proof(*proofs.infused_challenge_chain_slot_proof))
      return false;
  }
  if (challenge_chain_sp_proof.has_value() && !is_compact_proof(*challenge_chain_sp_proof)) return false;
  return is_compact_proof(challenge_chain_ip_proof);
}

}  // namespace zarn
