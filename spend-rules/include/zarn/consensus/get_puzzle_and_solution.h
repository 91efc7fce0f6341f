// Finding one coin's puzzle and solution in the value a block generator returned when run
// directly: ((parent puzzle amount solution) ...) followed by anything. A lookup, not
// validation: nothing is charged and the first matching entry wins.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "zarn/consensus/validation_error.h"

namespace zarn::consensus {

struct CoinSpendEntry {
  std::span<const uint8_t> parent_id;  // any length; borrowed from the arena
  uint64_t amount = 0;                 // the low 64 bits of the amount atom, read unsigned
  NodePtr puzzle = veriz::kNil;
  NodePtr solution = veriz::kNil;
};

// Reads one entry, which must be exactly (parent puzzle amount solution) with atoms for parent
// and amount. Fails with InvalidCondition (shape), InvalidParentId or InvalidCoinAmount.
ValidationResult<CoinSpendEntry> parse_coin_spend_entry(const Allocator& a, NodePtr entry);

// The (puzzle, solution) of the first entry whose parent id and amount match and whose puzzle's
// tree hash is `puzzle_hash`. Every entry before the match must parse. An absent coin fails with
// (generator_result, InvalidCondition); a list ending in a non-empty atom fails at that atom.
ValidationResult<std::pair<NodePtr, NodePtr>> find_coin_puzzle_and_solution(const Allocator& a,
                                                                            NodePtr generator_result,
                                                                            std::span<const uint8_t, 32> parent_id,
                                                                            uint64_t amount,
                                                                            std::span<const uint8_t, 32> puzzle_hash);

}  // namespace zarn::consensus
