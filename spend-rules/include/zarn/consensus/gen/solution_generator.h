// Solution generators: a block generator built directly from coin spends. The program is
// (q . (L)), with L the entries (parent puzzle amount solution) in the reverse of the input order,
// so running it returns (L), the shape the generator ROM reads.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "veriz/allocator.h"
#include "veriz/serde.h"
#include "zarn/consensus/coin_id.h"

namespace zarn::consensus {

// One input spend: the coin (its puzzle hash is not used) and the two serialized programs,
// borrowed for the call. Either program may use back-references.
struct SolutionSpend {
  CoinRecord coin;
  std::span<const uint8_t> puzzle_reveal;
  std::span<const uint8_t> solution;
};

// Builds the program in `a`. Within a spend the solution is read before the puzzle. Reader errors
// are returned unchanged; arena failures become IoError Other with the machine's message.
veriz::IoResult<veriz::NodePtr> build_solution_generator_node(veriz::Allocator& a,
                                                              std::span<const SolutionSpend> spends);

// The plain serialization (at most 2,000,000 bytes), built in a fresh arena.
veriz::IoResult<std::vector<uint8_t>> build_solution_generator(std::span<const SolutionSpend> spends);

// The back-reference serialization (no size budget), built in a fresh arena.
veriz::IoResult<std::vector<uint8_t>> build_solution_generator_backrefs(std::span<const SolutionSpend> spends);

}  // namespace zarn::consensus
