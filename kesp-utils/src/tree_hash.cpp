#include "kesp_utils/tree_hash.h"

#include <random>
#include <unordered_map>
#include <vector>

namespace kesp_utils {
namespace {

using veriz::NodePtr;

// The memo of one walk: for each pair expanded, the index of its hash. Pairs are grouped in
// chunks of 64 consecutive handles, found through an open-addressing table and cached while the
// walk stays in one chunk: the pairs of a subtree read from bytes have consecutive handles, so
// most lookups touch the same small region. The table's multiplier is random per process, so no
// tree can be laid out to make its chunks collide; a tree spread thinly over the arena costs one
// chunk per pair, still linear.
class PairMemo {
 public:
  static constexpr uint32_t kAbsent = ~uint32_t(0);

  PairMemo() : slots_(kInitialSlots), shift_(64 - kInitialBits) {}

  // The hash index of `pair` if entered before; otherwise enters it with `next` and returns
  // kAbsent.
  uint32_t find_or_insert(uint32_t pair, uint32_t next) {
    uint32_t& cell = cells_[chunk_base(pair >> kChunkBits) + (pair & (kChunk - 1))];
    if (cell != 0) return cell - 1;
    cell = next + 1;
    return kAbsent;
  }

 private:
  static constexpr unsigned kChunkBits = 6;
  static constexpr uint32_t kChunk = uint32_t(1) << kChunkBits;
  static constexpr unsigned kInitialBits = 4;
  static constexpr size_t kInitialSlots = size_t(1) << kInitialBits;

  struct Slot {
    uint32_t key = 0;  // the chunk number + 1; 0 is an empty slot
    uint32_t base = 0;  // where the chunk's cells start in cells_
  };

  static uint64_t multiplier() {
    static const uint64_t m = [] {
      std::random_device rd;
      return ((uint64_t(rd()) << 32) ^ rd()) | 1;
    }();
    return m;
  }

  size_t bucket(uint32_t key) const noexcept { return static_cast<size_t>((key * mult_) >> shift_); }

  size_t chunk_base(uint32_t chunk) {
    uint32_t key = chunk + 1;
    if (key == last_key_) return last_base_;
    if (2 * (chunks_ + 1) > slots_.size()) grow();
    size_t i = bucket(key);
    while (slots_[i].key != key && slots_[i].key != 0) i = (i + 1) & (slots_.size() - 1);
    if (slots_[i].key == 0) {
      slots_[i] = {key, static_cast<uint32_t>(cells_.size())};
      cells_.resize(cells_.size() + kChunk, 0);
      ++chunks_;
    }
    last_key_ = key;
    last_base_ = slots_[i].base;
    return last_base_;
  }

  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    --shift_;
    for (const Slot& s : old) {
      if (s.key == 0) continue;
      size_t i = bucket(s.key);
      while (slots_[i].key != 0) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_;
  std::vector<uint32_t> cells_;  // hash index + 1 per pair of each chunk; 0 is absent
  size_t chunks_ = 0;
  unsigned shift_;  // 64 - log2(slot count): the bucket is the product's top bits
  uint64_t mult_ = multiplier();
  uint32_t last_key_ = 0;
  size_t last_base_ = 0;
};

// Atoms of up to this many bytes take one compression block (or none, for one byte): cheaper to
// hash again than to look up. Longer atoms are rare and memoised apart.
constexpr size_t kMemoAtomsLongerThan = 55;

}  // namespace

zarn::Digest32 tree_hash_node(const veriz::Allocator& allocator, NodePtr node) {
  // A node entry (combine == kAbsent) hashes `node`; a combine entry pops the first's hash (top)
  // and the rest's, and stores their pair's hash at index `combine` of `done`.
  struct Op {
    NodePtr node;
    uint32_t combine;
  };
  std::vector<Op> ops;
  std::vector<zarn::Digest32> hashes;
  std::vector<zarn::Digest32> done;  // the hash of every pair expanded, by memo index
  ops.reserve(64);
  hashes.reserve(64);
  done.reserve(64);
  PairMemo memo;
  std::unordered_map<NodePtr, zarn::Digest32> long_atoms;
  auto atom_hash = [&](NodePtr n) -> zarn::Digest32 {
    if (n == veriz::kNil) return veriz::kNilTreeHash;
    if (n == veriz::kOne) return veriz::kOneTreeHash;
    auto bytes = allocator.atom(n);
    if (bytes.size() <= kMemoAtomsLongerThan) return tree_hash_atom(bytes);
    auto [it, inserted] = long_atoms.try_emplace(n);
    if (inserted) it->second = tree_hash_atom(bytes);
    return it->second;
  };
  ops.push_back({node, PairMemo::kAbsent});
  while (!ops.empty()) {
    Op op = ops.back();
    ops.pop_back();
    if (op.combine != PairMemo::kAbsent) {
      zarn::Digest32 first = hashes.back();
      hashes.pop_back();
      hashes.back() = tree_hash_pair(first, hashes.back());
      done[op.combine] = hashes.back();
      continue;
    }
    NodePtr n = op.node;
    if (veriz::is_atom(n)) {
      hashes.push_back(atom_hash(n));
      continue;
    }
    veriz::NodeView v = allocator.node_view(n);
    // A pair of two atoms is cheaper to hash again than to memoise; every pair above it is
    // memoised, so it is hashed at most once per parent and the work stays linear.
    if (veriz::is_atom(v.first) && veriz::is_atom(v.rest)) {
      hashes.push_back(tree_hash_pair(atom_hash(v.first), atom_hash(v.rest)));
      continue;
    }
    // A pair cannot be met again while it is being expanded (it is not its own descendant), so a
    // pair found in the memo has its hash in `done` already.
    uint32_t index = static_cast<uint32_t>(done.size());
    uint32_t found = memo.find_or_insert(static_cast<uint32_t>(n), index);
    if (found != PairMemo::kAbsent) {
      hashes.push_back(done[found]);
      continue;
    }
    done.emplace_back();
    ops.push_back({n, index});
    ops.push_back({v.first, PairMemo::kAbsent});
    ops.push_back({v.rest, PairMemo::kAbsent});
  }
  if (hashes.size() != 1) veriz::fatal("tree_hash_node: hash stack out of step");
  return hashes.back();
}

}  // namespace kesp_utils
