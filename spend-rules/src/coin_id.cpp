#include "zarn/consensus/coin_id.h"

#include "zarn/platform/sha256.h"

namespace zarn::consensus {

size_t amount_bytes(uint64_t amount, uint8_t out[9]) noexcept {
  if (amount == 0) return 0;
  uint8_t be[8];
  for (int i = 0; i < 8; ++i) be[i] = static_cast<uint8_t>(amount >> (56 - 8 * i));
  int first = 0;
  while (be[first] == 0) ++first;
  size_t n = 0;
  if (be[first] & 0x80) out[n++] = 0;
  for (int i = first; i < 8; ++i) out[n++] = be[i];
  return n;
}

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
