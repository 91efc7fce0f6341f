/*
 * Computes a node's tree hash or serialized length from its own bytes or from its two children's
 * cached values, never descending further. A pair with an uncached child gives nullopt, so
 * children must be cached before their parent.
 */
#include "veriz/serde/object_cache.h"

#include "veriz/serde/tree_hash_primitives.h"
#include "veriz/serde/write_atom.h"

namespace veriz {

std::optional<zarn::Digest32> tree_hash_fn(const Allocator& a, const TreeHashCache& cache, NodePtr n) {
  if (is_atom(n)) return tree_hash_atom(a.atom(n));
  NodeView v = a.node_view(n);
  const zarn::Digest32* f = cache.get(v.first);
  const zarn::Digest32* r = cache.get(v.rest);
  if (f == nullptr || r == nullptr) return std::nullopt;
  return tree_hash_pair(*f, *r);
}

std::optional<uint64_t> serialized_length_fn(const Allocator& a, const SerializedLengthCache& cache, NodePtr n) {
  if (is_atom(n)) return serialized_atom_length(a.atom(n));
  NodeView v = a.node_view(n);
  const uint64_t* f = cache.get(v.first);
  const uint64_t* r = cache.get(v.rest);
  if (f == nullptr || r == nullptr) return std::nullopt;
  uint64_t total = 0;
  // Adds one for the pair itself, so children of 1 and 3 give 5; overflow sticks at UINT64_MAX.
  if (__builtin_add_overflow(*f, *r, &total) || total == UINT64_MAX) return UINT64_MAX;
  return total + 1;
}

}  // namespace veriz
