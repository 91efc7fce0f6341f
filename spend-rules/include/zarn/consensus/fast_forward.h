// Singleton fast-forward: moving a spend of a singleton coin onto a newer coin of the same
// singleton by rewriting the lineage proof in its solution. The puzzle is not changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "veriz/allocator.h"
#include "veriz/convert.h"
#include "zarn/consensus/coin_id.h"
#include "zarn/platform/result.h"

namespace zarn::consensus {

using veriz::Allocator;
using veriz::NodePtr;

// The tree hash of the singleton top-layer program.
extern const Hash32 SINGLETON_MOD_HASH;

struct SingletonStruct {
  Hash32 mod_hash{};
  Hash32 launcher_id{};
  Hash32 launcher_puzzle_hash{};
};

// What a puzzle curried as (2 (1 . program) (4 (1 . struct) (4 (1 . inner_puzzle) 1))) holds.
struct CurriedSingleton {
  NodePtr program = veriz::kNil;
  SingletonStruct singleton_struct;
  NodePtr inner_puzzle = veriz::kNil;
};

struct LineageProof {
  Hash32 parent_parent_coin_info{};
  Hash32 parent_inner_puzzle_hash{};
  uint64_t parent_amount = 0;
};

struct SingletonSolution {
  LineageProof lineage_proof;
  uint64_t amount = 0;
  NodePtr inner_solution = veriz::kNil;
};

class FastForwardError {
 public:
  enum class Kind : uint8_t {
    Kesp,
    NotSingletonModHash,
    InnerPuzzleHashMismatch,
    PuzzleHashMismatch,
    CoinAmountMismatch,
    CoinAmountEven,
    ParentCoinMismatch,
    CoinMismatch,
  };
  explicit FastForwardError(Kind k) : kind_(k) {}
  explicit FastForwardError(veriz::KespConvError e) : kind_(Kind::Kesp), conv_(std::move(e)) {}

  Kind kind() const noexcept { return kind_; }
  // "coin amount is even", "KESP expected cons", ...
  std::string display() const;

 private:
  Kind kind_;
  std::optional<veriz::KespConvError> conv_;
};

// Reads `puzzle` as a curried singleton; every list must be proper and the operator atoms exact.
veriz::ConvResult<CurriedSingleton> parse_curried_singleton(const veriz::Allocator& a, NodePtr puzzle);
veriz::ConvResult<SingletonSolution> parse_singleton_solution(const veriz::Allocator& a, NodePtr solution);
// ((parent_parent_coin_info parent_inner_puzzle_hash parent_amount) amount inner_solution).
veriz::ConvResult<NodePtr> singleton_solution_to_node(const SingletonSolution& s, veriz::Allocator& a);

// The tree hash of the singleton puzzle for `s` around an inner puzzle whose tree hash is
// `inner_puzzle_hash`, from hashes alone.
Hash32 compute_singleton_puzzle_hash(const Hash32& inner_puzzle_hash, const SingletonStruct& s);

// Checks, in a fixed order, that `puzzle` and `solution` spend `coin` as a singleton and that
// `new_coin` is the child of `new_parent` in the same singleton, then returns the solution for
// `new_coin` (built in `a`): the lineage proof names new_parent's parent; all else is unchanged.
zarn::Result<NodePtr, FastForwardError> build_fast_forward_solution(veriz::Allocator& a, NodePtr puzzle,
                                                                    NodePtr solution, const CoinRecord& coin,
                                                                    const CoinRecord& new_coin,
                                                                    const CoinRecord& new_parent);

namespace detail {
// build_fast_forward_solution against another top-layer program hash (for tests).
zarn::Result<NodePtr, FastForwardError> build_fast_forward_solution_for_mod(
    veriz::Allocator& a, NodePtr puzzle, NodePtr solution, const CoinRecord& coin, const CoinRecord& new_coin,
    const CoinRecord& new_parent, const Hash32& mod_hash);
}  // namespace detail

}  // namespace zarn::consensus
