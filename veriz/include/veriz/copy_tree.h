// Copying one tree out of a run's arena, so that a result can outlive the run while the run's
// arena (most of it intermediate nodes) is recycled.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>

#include "veriz/allocator.h"
#include "veriz/node.h"

namespace veriz {

// The size a copy may reach before it gives up, counted as the memory it takes: 8 bytes per pair
// and per atom entry, plus the atoms' bytes (nil and one not counted).
struct CopyBudget {
  size_t bytes;
};

// A budget that keeps a copy well below the cost of the run that made `from`: a quarter of the
// memory its nodes take, but never less than a small allowance, so small arenas are always copied.
CopyBudget copy_budget_for(const Allocator& from);

// A new arena with the limits of `from` holding only the tree at `root`, and the copy's root.
// A node met along several paths is copied once, so shared subtrees stay shared and the copy of
// a DAG is no bigger than the DAG. nullopt once the copy passes `budget`.
std::optional<std::pair<Allocator, NodePtr>> copy_tree(const Allocator& from, NodePtr root, CopyBudget budget);

}  // namespace veriz
