#include "kesp_utils/tree_hash.h"

#include <random>
#include <unordered_map>
#include <vector>

#include "veriz/thread_cache.h"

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
  veriz::SpareVector<uint32_t, 0> cells_spare_;
  std::vector<uint32_t>& cells_ = *cells_spare_;  // hash index + 1 per pair of each chunk; 0 is absent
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
  veriz::SpareVector<Op, 0> ops_spare;
  veriz::SpareVector<zarn::Digest32, 2> hashes_spare;
  veriz::SpareVector<zarn::Digest32, 3> done_spare;  // keys apart from the other tree-hash walks' spares
  std::vector<Op>& ops = *ops_spare;
  std::vector<zarn::Digest32>& hashes = *hashes_spare;
  std::vector<zarn::Digest32>& done = *done_spare;  // the hash of every pair expanded, by memo index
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

  // Messages are hashed two at a time (tree_hash_primitives.h); a held one's hash goes to its
  // slot of `hashes`, and to `done` when it is a memoised pair's.
  veriz::TreeHashPairer pairer([&](veriz::TreeHashDest d, const zarn::Digest32& h) {
    hashes[d.slot] = h;
    if (d.extra != PairMemo::kAbsent) done[d.extra] = h;
  });
  auto submit_to_new_slot = [&] {
    hashes.emplace_back();
    pairer.submit({static_cast<uint32_t>(hashes.size() - 1), PairMemo::kAbsent});
  };
  // The bytes of an atom that takes one compression block (the others are constants, from a
  // table, or memoised), or nothing.
  auto block_atom = [&](NodePtr n) -> std::span<const uint8_t> {
    if (n == veriz::kNil || n == veriz::kOne) return {};
    auto bytes = allocator.atom(n);
    return bytes.size() >= 2 && bytes.size() <= kMemoAtomsLongerThan ? bytes : std::span<const uint8_t>();
  };
  // The hashes of a pair's two atoms, which its message needs at once: two that take a block are
  // hashed together, one with the held message.
  auto atom_pair_hashes = [&](NodePtr a, zarn::Digest32& hash_a, NodePtr b, zarn::Digest32& hash_b) {
    const std::span<const uint8_t> block_a = block_atom(a), block_b = block_atom(b);
    if (!block_a.empty() && !block_b.empty()) {
      veriz::TreeHashMessage ma, mb;
      veriz::tree_hash_atom_message(ma, block_a);
      veriz::tree_hash_atom_message(mb, block_b);
      veriz::tree_hash_messages(ma, hash_a, mb, hash_b);
    } else if (!block_a.empty() || !block_b.empty()) {
      veriz::TreeHashMessage m;
      veriz::tree_hash_atom_message(m, block_a.empty() ? block_b : block_a);
      (block_a.empty() ? hash_a : hash_b) = atom_hash(block_a.empty() ? a : b);
      (block_a.empty() ? hash_b : hash_a) = pairer.hash_now(m);
    } else {
      hash_a = atom_hash(a);
      hash_b = atom_hash(b);
    }
  };

  ops.push_back({node, PairMemo::kAbsent});
  while (!ops.empty()) {
    Op op = ops.back();
    ops.pop_back();
    if (op.combine != PairMemo::kAbsent) {
      // The first's hash is on top, the rest's under it; the pair's takes the rest's slot.
      const uint32_t rest_slot = static_cast<uint32_t>(hashes.size() - 2);
      if (pairer.holding() && pairer.held().slot >= rest_slot) pairer.flush();
      veriz::tree_hash_pair_message(pairer.next(), hashes[rest_slot + 1], hashes[rest_slot]);
      hashes.pop_back();
      pairer.submit({rest_slot, op.combine});
      continue;
    }
    NodePtr n = op.node;
    if (veriz::is_atom(n)) {
      if (const auto bytes = block_atom(n); !bytes.empty()) {
        veriz::tree_hash_atom_message(pairer.next(), bytes);
        submit_to_new_slot();
      } else {
        hashes.push_back(atom_hash(n));
      }
      continue;
    }
    veriz::NodeView v = allocator.node_view(n);
    // A pair of two atoms is cheaper to hash again than to memoise; every pair above it is
    // memoised, so it is hashed at most once per parent and the work stays linear.
    if (veriz::is_atom(v.first) && veriz::is_atom(v.rest)) {
      zarn::Digest32 first, rest;
      atom_pair_hashes(v.first, first, v.rest, rest);
      veriz::tree_hash_pair_message(pairer.next(), first, rest);
      submit_to_new_slot();
      continue;
    }
    // A pair cannot be met again while it is being expanded (it is not its own descendant), so a
    // pair found in the memo has its hash in `done` already, or held.
    uint32_t index = static_cast<uint32_t>(done.size());
    uint32_t found = memo.find_or_insert(static_cast<uint32_t>(n), index);
    if (found != PairMemo::kAbsent) {
      if (pairer.holding() && pairer.held().extra == found) pairer.flush();
      hashes.push_back(done[found]);
      continue;
    }
    done.emplace_back();
    ops.push_back({n, index});
    ops.push_back({v.first, PairMemo::kAbsent});
    ops.push_back({v.rest, PairMemo::kAbsent});
  }
  pairer.flush();
  if (hashes.size() != 1) veriz::fatal("tree_hash_node: hash stack out of step");
  return hashes.back();
}

}  // namespace kesp_utils
