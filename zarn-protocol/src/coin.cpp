#include "zarn/protocol/coin.h"

namespace zarn {

size_t coin_amount_bytes(uint64_t amount, uint8_t out[9]) noexcept {
  uint8_t be[9];
  be[0] = 0;
  wire::put_be(be + 1, amount);
  // Drop leading zero bytes while the next byte keeps the top bit clear (the number stays
  // non-negative); an amount of 0 drops everything.
  size_t start = 0;
  while (start < 9 && be[start] == 0 && (start + 1 == 9 || be[start + 1] < 0x80)) ++start;
  const size_t n = 9 - start;
  for (size_t i = 0; i < n; ++i) out[i] = be[start + i];
  return n;
}

Bytes32 Coin::coin_id() const noexcept {
  uint8_t amount_bytes[9];
  const size_t n = coin_amount_bytes(amount, amount_bytes);
  Sha256 d;
  d.update(parent_coin_info.data(), 32);
  d.update(puzzle_hash.data(), 32);
  d.update(amount_bytes, n);
  Bytes32 id;
  d.finalize(id.data());
  return id;
}

}  // namespace zarn
