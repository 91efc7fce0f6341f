// The tree hash: the identity of a node tree, equal for equal shapes and atoms however they are
// stored or serialized. An atom with bytes B hashes as SHA-256(01 || B), a pair as
// SHA-256(02 || hash(first) || hash(rest)).
#pragma once

#include "veriz/allocator.h"
#include "veriz/serde/tree_hash_primitives.h"
#include "zarn/platform/sha256.h"

namespace kesp_utils {

using veriz::tree_hash_atom;
using veriz::tree_hash_pair;

// The tree hash of the tree rooted at `node`. Iterative, so any depth is fine. Within one call a
// node shared along many paths (back-references, or a program's own conses) is hashed once: the
// work is linear in the number of distinct nodes, not in the expanded tree.
zarn::Digest32 tree_hash_node(const veriz::Allocator& allocator, veriz::NodePtr node);

}  // namespace kesp_utils
