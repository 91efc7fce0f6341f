// The coin id: SHA-256 of the parent coin id, the puzzle hash and the amount written as the
// shortest big-endian two's-complement bytes (0 is no bytes; a leading 0x00 keeps the top bit
// clear, so 128 is 00 80 and amounts of 2^63 and more take 0x00 and 8 bytes).
#pragma once

#include <cstdint>
#include <span>

#include "zarn/consensus/hash_index.h"

namespace zarn::consensus {

// A coin: its parent coin id, puzzle hash and amount.
struct CoinRecord {
  Hash32 parent_coin_info{};
  Hash32 puzzle_hash{};
  uint64_t amount = 0;
  bool operator==(const CoinRecord&) const = default;
};

// Writes the amount's shortest signed form into out[0, 9) and returns its length (0 to 9).
size_t amount_bytes(uint64_t amount, uint8_t out[9]) noexcept;

Hash32 coin_id(std::span<const uint8_t, 32> parent_id, std::span<const uint8_t, 32> puzzle_hash,
               uint64_t amount) noexcept;

inline Hash32 coin_id(const CoinRecord& c) noexcept { return coin_id(c.parent_coin_info, c.puzzle_hash, c.amount); }

// The same id from an amount already in its shortest form (a condition's amount atom).
Hash32 coin_id_from_atoms(std::span<const uint8_t> parent_id, std::span<const uint8_t> puzzle_hash,
                          std::span<const uint8_t> amount) noexcept;

}  // namespace zarn::consensus
