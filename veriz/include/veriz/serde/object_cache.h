// ObjectCache: one computed value per node of one arena, for the back-reference writer.
//
// Entries are indexed by handle (pair i at 2i, atom k at 2k + 1) and grown on demand. The
// function given to get_or_compute returns the value, or nullopt for a pair whose children are
// not cached yet; every node is then computed at most once per cache, however often it is shared.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "veriz/allocator.h"
#include "zarn/platform/sha256.h"

namespace veriz {

template <typename T>
class ObjectCache {
 public:
  using Fn = std::optional<T> (*)(const Allocator&, const ObjectCache&, NodePtr);
  ObjectCache(Fn fn, const char* missing_text) noexcept : fn_(fn), missing_text_(missing_text) {}

  const T* get(NodePtr node) const noexcept {
    size_t i = index(node);
    return i < present_.size() && present_[i] ? &values_[i] : nullptr;
  }

  void set(NodePtr node, T value) {
    size_t i = index(node);
    if (i >= present_.size()) {
      present_.resize(i + 1, 0);
      values_.resize(i + 1);
    }
    values_[i] = std::move(value);
    present_[i] = 1;
  }

  // The value of `node`, computing every missing value below it first, without recursion: a
  // pair that is not ready goes back on the stack above its rest and first.
  const T& get_or_compute(const Allocator& allocator, NodePtr node) {
    stack_.clear();
    stack_.push_back(node);
    while (!stack_.empty()) {
      NodePtr n = stack_.back();
      stack_.pop_back();
      if (get(n) != nullptr) continue;
      std::optional<T> v = fn_(allocator, *this, n);
      if (v) {
        set(n, std::move(*v));
        continue;
      }
      NodeView view = allocator.node_view(n);
      stack_.push_back(n);
      stack_.push_back(view.first);
      stack_.push_back(view.rest);
    }
    const T* v = get(node);
    if (v == nullptr) fatal(missing_text_);
    return *v;
  }

 private:
  static size_t index(NodePtr n) noexcept {
    return n >= 0 ? 2 * static_cast<size_t>(n) : 2 * static_cast<size_t>(~n) + 1;
  }

  Fn fn_;
  const char* missing_text_;
  std::vector<T> values_;
  std::vector<uint8_t> present_;
  std::vector<NodePtr> stack_;
};

using TreeHashCache = ObjectCache<zarn::Digest32>;
using SerializedLengthCache = ObjectCache<uint64_t>;

// The tree hash of a node from the cached hashes of its children.
std::optional<zarn::Digest32> tree_hash_fn(const Allocator& a, const TreeHashCache& cache, NodePtr n);
// The plain serialized length of a node (saturating) from the cached lengths of its children.
std::optional<uint64_t> serialized_length_fn(const Allocator& a, const SerializedLengthCache& cache, NodePtr n);

inline TreeHashCache make_tree_hash_cache() { return TreeHashCache(&tree_hash_fn, "can't get treehash"); }
inline SerializedLengthCache make_serialized_length_cache() {
  return SerializedLengthCache(&serialized_length_fn, "couldn't calculate serialized length");
}

}  // namespace veriz
