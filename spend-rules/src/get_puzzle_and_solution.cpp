/*
 * Finds the puzzle and solution of one coin in a generator's output by walking its spend list.
 * Each entry is parsed in full, then compared by parent and amount, and last by puzzle hash. The
 * first match ends the walk, so later entries are not parsed, while a malformed entry before it
 * fails the whole search.
 */
#include "zarn/consensus/get_puzzle_and_solution.h"

#include <algorithm>

#include "zarn/consensus/tree_hash_memo.h"

namespace zarn::consensus {

ValidationResult<CoinSpendEntry> parse_coin_spend_entry(const Allocator& a, NodePtr entry) {
  ZARN_TRY(parent, list_first(a, entry));
  ZARN_TRY(parent_bytes, expect_atom(a, parent, ErrorCode::InvalidParentId));
  ZARN_TRY(r1, list_rest(a, entry));
  ZARN_TRY(puzzle, list_first(a, r1));
  ZARN_TRY(r2, list_rest(a, r1));
  ZARN_TRY(amount_node, list_first(a, r2));
  ZARN_TRY(amount_bytes, expect_atom(a, amount_node, ErrorCode::InvalidCoinAmount));
  ZARN_TRY(r3, list_rest(a, r2));
  ZARN_TRY(solution, list_first(a, r3));
  // An entry is exactly (parent puzzle amount solution), so a fifth item is an error. Reading the
  // rest directly is fine because list_first has just shown r3 to be a pair.
  ZARN_CHECK(expect_nil(a, a.node_view(r3).rest));
  uint64_t amount = 0;
  // Big-endian: bytes 01 00 give 256.
  for (uint8_t b : amount_bytes) amount = (amount << 8) | b;
  return CoinSpendEntry{parent_bytes, amount, puzzle, solution};
}

ValidationResult<std::pair<NodePtr, NodePtr>> find_coin_puzzle_and_solution(const Allocator& a,
                                                                            NodePtr generator_result,
                                                                            std::span<const uint8_t, 32> parent_id,
                                                                            uint64_t amount,
                                                                            std::span<const uint8_t, 32> puzzle_hash) {
  ZARN_TRY(spends, list_first(a, generator_result));
  TreeHashMemo memo;  // candidates may share subtrees
  NodePtr iter = spends;
  for (;;) {
    const veriz::NodeView v = a.node_view(iter);
    if (!v.is_pair()) break;
    iter = v.rest;
    ZARN_TRY(entry, parse_coin_spend_entry(a, v.first));
    // The size test must come before std::equal, which reads 32 bytes of the entry's parent.
    if (entry.amount != amount || entry.parent_id.size() != 32 ||
        !std::equal(parent_id.begin(), parent_id.end(), entry.parent_id.begin())) {
      continue;
    }
    const zarn::Digest32 h = memo.hash(a, entry.puzzle);
    if (std::equal(h.begin(), h.end(), puzzle_hash.begin())) return std::pair(entry.puzzle, entry.solution);
  }
  // Both failures carry the same code; the node tells a badly terminated list from a coin that was
  // not found.
  if (a.atom_len(iter) != 0) return validation_err(iter, ErrorCode::InvalidCondition);
  return validation_err(generator_result, ErrorCode::InvalidCondition);
}

}  // namespace zarn::consensus
