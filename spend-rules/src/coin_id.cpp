/*
 * Computes a coin id as the SHA-256 of parent id, puzzle hash and amount bytes, joined in that
 * order. The integer form encodes its amount into a 9-byte buffer and then hashes through the atom
 * form, which takes all three as given.
 */
#include "zarn/consensus/coin_id.h"

#include "zarn/platform/sha256.h"
#include "zarn/protocol/coin.h"

namespace zarn::consensus {

size_t amount_bytes(uint64_t amount, uint8_t out[9]) noexcept { return zarn::coin_amount_bytes(amount, out); }

Hash32 coin_id(std::span<const uint8_t, 32> parent_id, std::span<const uint8_t, 32> puzzle_hash,
               uint64_t amount) noexcept {
  uint8_t buf[9];
  const size_t n = amount_bytes(amount, buf);
  return coin_id_from_atoms(parent_id, puzzle_hash, std::span<const uint8_t>(buf, n));
}

Hash32 coin_id_from_atoms(std::span<const uint8_t> parent_id, std::span<const uint8_t> puzzle_hash,
                          std::span<const uint8_t> amount) noexcept {
  zarn::Sha256 h;
  h.update(parent_id);
  h.update(puzzle_hash);
  h.update(amount);
  return h.finalize();
}

}  // namespace zarn::consensus
