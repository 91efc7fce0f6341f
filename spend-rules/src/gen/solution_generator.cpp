/*
 * Builds a generator program that quotes a list of spends, and serializes it plainly or with
 * back-references. Both serializing functions share the node builder and differ only in the final
 * step, each using an arena of its own for the call.
 */
#include "zarn/consensus/gen/solution_generator.h"

#include "zarn/consensus/coin_id.h"

namespace zarn::consensus {

namespace {

using veriz::IoError;
using veriz::IoResult;
using veriz::NodePtr;

IoResult<NodePtr> check(veriz::NodeResult r) {
  if (!r.ok()) return zarn::Err(IoError::other(r.error().message));
  return *r;
}

}  // namespace

IoResult<NodePtr> build_solution_generator_node(veriz::Allocator& a, std::span<const SolutionSpend> spends) {
  // Each entry is put in front of the list so far, so spends A, B come out as (B A).
  NodePtr acc = veriz::kNil;
  for (const SolutionSpend& s : spends) {
    ZARN_TRY(solution, veriz::deserialize_node_backrefs(a, s.solution));
    ZARN_TRY(t1, check(a.new_pair(solution, veriz::kNil)));
    // A 64-bit amount with its top bit set needs a ninth byte, a leading zero, to stay positive.
    uint8_t amount[9];
    const size_t amount_len = amount_bytes(s.coin.amount, amount);
    ZARN_TRY(amount_node, check(a.new_atom(std::span<const uint8_t>(amount, amount_len))));
    ZARN_TRY(t2, check(a.new_pair(amount_node, t1)));
    ZARN_TRY(puzzle, veriz::deserialize_node_backrefs(a, s.puzzle_reveal));
    ZARN_TRY(t3, check(a.new_pair(puzzle, t2)));
    ZARN_TRY(parent, check(a.new_atom(s.coin.parent_coin_info)));
    ZARN_TRY(entry, check(a.new_pair(parent, t3)));
    ZARN_TRY(next, check(a.new_pair(entry, acc)));
    acc = next;
  }
  ZARN_TRY(inner, check(a.new_pair(acc, veriz::kNil)));
  // Running (q . (spends)) returns a one-element list whose first item is the spend list.
  return check(a.new_pair(veriz::kOne, inner));
}

IoResult<std::vector<uint8_t>> build_solution_generator(std::span<const SolutionSpend> spends) {
  veriz::Allocator a;
  veriz::RecycleOnExit recycle(a);
  ZARN_TRY(node, build_solution_generator_node(a, spends));
  return veriz::serialize_node(a, node);
}

IoResult<std::vector<uint8_t>> build_solution_generator_backrefs(std::span<const SolutionSpend> spends) {
  veriz::Allocator a;
  veriz::RecycleOnExit recycle(a);
  ZARN_TRY(node, build_solution_generator_node(a, spends));
  return veriz::serialize_node_backrefs(a, node);
}

}  // namespace zarn::consensus
