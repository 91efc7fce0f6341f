#include "veriz/copy_tree.h"

#include <cstdint>
#include <vector>

#include "veriz/handle_table.h"
#include "veriz/thread_cache.h"

namespace veriz {

namespace {

constexpr size_t kSmallAllowance = 256 * 1024;
constexpr size_t kEntryBytes = 8;  // a pair's or an atom's entry

// The walk's stack: a node to copy, or (low bit set) a pair whose two children's copies are on
// top of the value stack. Its two vectors come from the thread's spares.
using OpsSpare = ThreadCached<std::vector<uint64_t>, 1>;
using CopiesSpare = ThreadCached<std::vector<NodePtr>, 0>;

uint64_t visit_op(NodePtr n) { return uint64_t(static_cast<uint32_t>(n)) << 1; }
uint64_t combine_op(NodePtr n) { return visit_op(n) | 1; }
NodePtr op_node(uint64_t op) { return static_cast<NodePtr>(static_cast<uint32_t>(op >> 1)); }

template <typename Spare, typename T>
void give_back(std::vector<T>& v) {
  v.clear();
  Spare::give(v, v.capacity() * sizeof(T));
}

}  // namespace

CopyBudget copy_budget_for(const Allocator& from) {
  const size_t size = (from.pair_count() + from.atom_count()) * kEntryBytes + from.heap_size();
  return {size / 4 < kSmallAllowance ? kSmallAllowance : size / 4};
}

std::optional<std::pair<Allocator, NodePtr>> copy_tree(const Allocator& from, NodePtr root, CopyBudget budget) {
  // Copies are entered as 1 + pair index in `pairs` and 1 + atom index in `atoms`.
  HandleTable<0> pairs;
  HandleTable<1> atoms;
  pairs.ensure(from.pair_count());
  atoms.ensure(from.atom_count());
  std::vector<uint64_t> ops = OpsSpare::take();
  std::vector<NodePtr> copies = CopiesSpare::take();
  ops.clear();
  copies.clear();
  Allocator to = Allocator::with_capacity(from, 0, 0, 0);
  size_t used = 0;  // counted as CopyBudget counts
  bool ok = true;

  auto copy_atom = [&](NodePtr n) -> NodePtr {
    if (n == kNil || n == kOne) return n;  // the same two atoms begin every arena
    const size_t index = static_cast<size_t>(~n);
    if (uint32_t known = atoms.get(index)) return ~static_cast<NodePtr>(known - 1);
    const std::span<const uint8_t> bytes = from.atom(n);
    used += kEntryBytes + bytes.size();
    if (used > budget.bytes) {
      ok = false;
      return kNil;
    }
    NodeResult r = to.new_atom(bytes);
    if (!r.ok()) {
      ok = false;
      return kNil;
    }
    atoms.set(index, static_cast<uint32_t>(~*r) + 1);
    return *r;
  };

  ops.push_back(visit_op(root));
  while (ok && !ops.empty()) {
    const uint64_t op = ops.back();
    ops.pop_back();
    const NodePtr n = op_node(op);
    if (op & 1) {
      const NodePtr rest = copies.back();
      copies.pop_back();
      used += kEntryBytes;
      if (used > budget.bytes) {
        ok = false;
        break;
      }
      NodeResult r = to.new_pair(copies.back(), rest);
      if (!r.ok()) {
        ok = false;
        break;
      }
      pairs.set(static_cast<size_t>(n), static_cast<uint32_t>(*r) + 1);
      copies.back() = *r;
      continue;
    }
    if (is_atom(n)) {
      copies.push_back(copy_atom(n));
      continue;
    }
    // A pair is complete before anything after it in the walk can meet it again (it is not its
    // own descendant), so a pair met again is found here.
    if (uint32_t known = pairs.get(static_cast<size_t>(n))) {
      copies.push_back(static_cast<NodePtr>(known - 1));
      continue;
    }
    const NodeView v = from.node_view(n);
    ops.push_back(combine_op(n));
    ops.push_back(visit_op(v.rest));
    ops.push_back(visit_op(v.first));
  }
  std::optional<std::pair<Allocator, NodePtr>> out;
  if (ok) out.emplace(std::move(to), copies.back());
  give_back<OpsSpare>(ops);
  give_back<CopiesSpare>(copies);
  return out;
}

}  // namespace veriz
