// Coin: the unit of value of the chain, and its coin id.
//
// Fields in wire order: parent_coin_info (the parent's coin id), puzzle_hash, amount. The wire
// form is always 72 bytes. The coin id is SHA-256 of parent_coin_info, puzzle_hash and the amount
// written as the shortest big-endian two's-complement byte string of the non-negative amount (no
// bytes for 0; 128 is 00 80; amounts of 2^63 and more take a 00 byte and 8 bytes). It is not the
// content hash get_hash(), which hashes the 8-byte amount of the wire form.
#pragma once

#include <cstdint>

#include "zarn/protocol/bytes.h"

namespace zarn {

struct Coin {
  Bytes32 parent_coin_info;
  Bytes32 puzzle_hash;
  uint64_t amount = 0;
  ZARN_RECORD(Coin, parent_coin_info, puzzle_hash, amount)

  // The coin id; one SHA-256 over at most 73 bytes, no allocation. Cannot fail.
  Bytes32 coin_id() const noexcept;
};

// The amount's bytes in the coin id (0 to 9 of them, in out[0..n)); returns n.
size_t coin_amount_bytes(uint64_t amount, uint8_t out[9]) noexcept;

}  // namespace zarn
