/*
 * Stores a tree's nodes in three tables that grow at the end: atom bytes in one heap, atoms as
 * start and end offsets into it, and pairs. A handle of zero or more is a pair; a negative one is
 * an atom whose index is its bitwise complement. Running into a limit comes back as an evaluation
 * error, while misuse such as a limit out of range ends the process through fatal. Buffers
 * normally come from the thread's spares and return to them through recycle.
 */
#include "veriz/allocator.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "veriz/thread_cache.h"

namespace veriz {

void fatal(const char* message) {
  std::fprintf(stderr, "veriz: fatal: %s\n", message);
  std::abort();
}

std::string node_debug(NodePtr n) { return "NodePtr(" + std::to_string(n) + ")"; }

std::string EvalErr::display() const { return "Error at " + node_debug(node) + ": " + message; }

// Only these five characters are escaped; any other byte passes through unchanged.
std::string EvalErr::debug() const {
  std::string out = "EvalErr(" + node_debug(node) + ", \"";
  for (char c : message) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + "\")";
}

// The block changes owner and the source is left empty. The self-check matters because the free
// comes first.
ByteHeap& ByteHeap::operator=(ByteHeap&& o) noexcept {
  if (this != &o) {
    std::free(data_);
    data_ = o.data_;
    size_ = o.size_;
    cap_ = o.cap_;
    o.data_ = nullptr;
    o.size_ = o.cap_ = 0;
  }
  return *this;
}

void ByteHeap::reserve(size_t cap) {
  if (cap <= cap_) return;
  // Growth at least doubles, which keeps repeated small appends cheap. With a capacity of 100,
  // asking for 150 gives 200 and asking for 500 gives 500.
  size_t next = cap_ < 64 ? 64 : cap_ * 2;
  if (next < cap) next = cap;
  void* p = std::realloc(data_, next);
  // A failed realloc leaves the old block alone, and data_ and cap_ are not yet changed, so the
  // heap stays usable after the throw.
  if (p == nullptr) throw std::bad_alloc();
  data_ = static_cast<uint8_t*>(p);
  cap_ = next;
}

namespace {

// The thread's spare arena buffers, one slot each for the heap and the two node tables.
using HeapSpare = ThreadCached<ByteHeap>;
using PairSpare = ThreadCached<std::vector<Allocator::PairEntry>>;
using AtomSpare = ThreadCached<std::vector<Allocator::AtomEntry>>;

}  // namespace

Allocator::Allocator() : Allocator(kMaxHeapLimit, kMaxPairLimit, kMaxAtomLimit) {}

Allocator::Allocator(Uncached, uint64_t heap_limit, uint64_t pair_limit, uint64_t atom_limit)
    : heap_limit_(heap_limit), pair_limit_(pair_limit), atom_limit_(atom_limit) {
  // Heap offsets are cast to 32 bits when an atom is made; a higher limit would let them be cut
  // short.
  if (heap_limit > kMaxHeapLimit) fatal("heap_limit must be at most 0xFFFFFFFF");
  if (pair_limit > kMaxPairLimit) fatal("pair_limit must be at most 0x7FFFFFFF");
  if (atom_limit >= 0x7FFFFFFF) fatal("atom_limit must be below 0x7FFFFFFF");
}

Allocator::Allocator(uint64_t heap_limit, uint64_t pair_limit, uint64_t atom_limit)
    : Allocator(Uncached{}, heap_limit, pair_limit, atom_limit) {
  u8_vec_ = HeapSpare::take();
  pair_vec_ = PairSpare::take();
  atom_vec_ = AtomSpare::take();
  // A spare still holds its last user's contents, so each is emptied before use.
  u8_vec_.truncate(0);
  pair_vec_.clear();
  atom_vec_.clear();
  u8_vec_.reserve(0x100000);
  pair_vec_.reserve(256);
  atom_vec_.reserve(256);
  *u8_vec_.grow(1) = 0x01;
  // Heap byte 0 serves both fixed atoms: [0, 0) is nil and [0, 1) is one. They must come first and
  // in this order, since copy_tree carries their handles from one arena to another unchanged.
  atom_vec_.push_back({0, 0});
  atom_vec_.push_back({0, 1});
}

Allocator Allocator::with_capacity(const Allocator& limits, size_t heap_bytes, size_t pairs, size_t atoms) {
  Allocator a(Uncached{}, limits.heap_limit_, limits.pair_limit_, limits.atom_limit_);
  // The caller's sizes leave out the fixed atoms, hence the extra byte here and the two extra
  // entries below.
  a.u8_vec_.reserve(1 + heap_bytes);
  a.pair_vec_.reserve(pairs);
  a.atom_vec_.reserve(2 + atoms);
  *a.u8_vec_.grow(1) = 0x01;
  a.atom_vec_.push_back({0, 0});
  a.atom_vec_.push_back({0, 1});
  return a;
}

// Must be the arena's last use: afterwards its tables are empty, without even nil and one.
void Allocator::recycle() noexcept {
  HeapSpare::give(u8_vec_, u8_vec_.capacity());
  PairSpare::give(pair_vec_, pair_vec_.capacity() * sizeof(PairEntry));
  AtomSpare::give(atom_vec_, atom_vec_.capacity() * sizeof(AtomEntry));
  // What the spares did not keep goes back now.
  u8_vec_ = ByteHeap();
  std::vector<PairEntry>().swap(pair_vec_);
  std::vector<AtomEntry>().swap(atom_vec_);
}

// Handles made since the checkpoint become invalid and may later name new nodes; older ones keep
// their meaning. All three sizes are checked before anything is cut.
void Allocator::restore_checkpoint(const Checkpoint& cp) {
  if (u8_vec_.size() < cp.u8s) fatal("restore_checkpoint: heap is shorter than the checkpoint");
  if (pair_vec_.size() < cp.pairs) fatal("restore_checkpoint: fewer pairs than the checkpoint");
  if (atom_vec_.size() < cp.atoms) fatal("restore_checkpoint: fewer atoms than the checkpoint");
  u8_vec_.truncate(cp.u8s);
  pair_vec_.resize(cp.pairs);
  atom_vec_.resize(cp.atoms);
}

// The heap limit is tested first, so with both limits reached the message is "out of memory";
// new_concat tests them the other way round.
NodeResult Allocator::new_atom(std::span<const uint8_t> bytes) {
  size_t len = bytes.size();
  if (heap_limit_ - u8_vec_.size() < len) return eval_err(kNil, "out of memory");
  if (atom_vec_.size() == atom_limit_) return eval_err(kNil, "too many atoms");
  size_t start = u8_vec_.size();
  if (len > 0) {
    // The source may lie in our own heap, which growing can move: remember it as an offset.
    const uint8_t* base = u8_vec_.data();
    bool inside = base != nullptr && bytes.data() >= base && bytes.data() < base + start;
    size_t offset = inside ? static_cast<size_t>(bytes.data() - base) : 0;
    uint8_t* dst = u8_vec_.grow(len);
    const uint8_t* src = inside ? u8_vec_.data() + offset : bytes.data();
    std::memcpy(dst, src, len);
  }
  return push_atom(static_cast<uint32_t>(start), static_cast<uint32_t>(u8_vec_.size()));
}

// The caller must fill all `len` bytes before anything else grows the heap, since growth can move
// it and leave the pointer dangling.
EvalOr<std::pair<NodePtr, uint8_t*>> Allocator::new_atom_uninit(size_t len) {
  if (heap_limit_ - u8_vec_.size() < len) return eval_err(kNil, "out of memory");
  if (atom_vec_.size() == atom_limit_) return eval_err(kNil, "too many atoms");
  size_t start = u8_vec_.size();
  uint8_t* dst = u8_vec_.grow(len);
  NodePtr n = push_atom(static_cast<uint32_t>(start), static_cast<uint32_t>(u8_vec_.size()));
  return std::pair<NodePtr, uint8_t*>{n, dst};
}

// Shares the parent's bytes, so it adds an atom entry but uses no heap. For an atom at [10, 15),
// start 1 and end 3 give [11, 13).
NodeResult Allocator::new_substr(NodePtr node, uint32_t start, uint32_t end) {
  if (node >= 0) return eval_err(node, "(internal error) substr expected atom, got pair");
  if (atom_vec_.size() == atom_limit_) return eval_err(kNil, "too many atoms");
  AtomEntry a = atom_vec_[static_cast<size_t>(~node)];
  uint32_t len = a.end - a.start;
  if (start > len) return eval_err(node, "substr start out of bounds");
  if (end > len) return eval_err(node, "substr end out of bounds");
  if (end < start) return eval_err(node, "substr invalid bounds");
  return push_atom(a.start + start, a.start + end);
}

// `new_size` must be exactly the sum of the parts' lengths. A failure after the reservation cuts
// the heap back to h, leaving no partial copy.
NodeResult Allocator::new_concat(uint64_t new_size, std::span<const NodePtr> nodes) {
  if (atom_vec_.size() == atom_limit_) return eval_err(kNil, "too many atoms");
  if (heap_limit_ - u8_vec_.size() < new_size) return eval_err(kNil, "out of memory");
  size_t h = u8_vec_.size();
  u8_vec_.reserve(h + new_size);
  uint64_t total = 0;
  for (NodePtr n : nodes) {
    if (n >= 0) {
      u8_vec_.truncate(h);
      return eval_err(n, "(internal error) concat expected atom, got pair");
    }
    AtomEntry a = atom_vec_[static_cast<size_t>(~n)];
    uint32_t len = a.end - a.start;
    total += len;
    // Tested before the copy, so growth stays within the reservation.
    if (total > new_size) {
      u8_vec_.truncate(h);
      return eval_err(n, "(internal error) concat passed invalid new_size");
    }
    // Capacity was reserved above, so the heap does not move while parts are copied from it.
    uint8_t* dst = u8_vec_.grow(len);
    if (len > 0) std::memcpy(dst, u8_vec_.data() + a.start, len);
  }
  if (total != new_size) {
    u8_vec_.truncate(h);
    return eval_err(kNil, "(internal error) concat passed invalid new_size");
  }
  return push_atom(static_cast<uint32_t>(h), static_cast<uint32_t>(u8_vec_.size()));
}

NodeResult Allocator::new_number(const Number& n) {
  if (n.fits_i64()) return new_small_number(n.to_i64());
  size_t len = n.canonical_size();
  ZARN_TRY(slot, new_atom_uninit(len));
  n.write_canonical(slot.second);
  return slot.first;
}

NodeResult Allocator::new_small_number(int64_t v) {
  // The canonical form is the low bytes of v down to the last sign byte that carries a bit:
  // the bit length of v, or of ~v when v < 0, plus a sign bit, in whole bytes; zero is empty.
  uint64_t m = static_cast<uint64_t>(v ^ (v >> 63));
  // 127 has 7 bits and takes 7 / 8 + 1 = 1 byte; 128 has 8 and takes two, 00 80; -128 gives m =
  // 127 and takes one, 80. For -1, m is 0, where __builtin_clzll is undefined, hence m | 1.
  size_t len = v == 0 ? 0 : (64 - static_cast<size_t>(__builtin_clzll(m | 1))) / 8 + 1;
  return new_atom_from_word(static_cast<uint64_t>(v), len);
}

// Call only once a limit has refused the atom: if the heap has room, the atom count is blamed
// untested.
NodeResult Allocator::atom_limit_error(size_t len) const {
  if (heap_limit_ - u8_vec_.size() < len) return eval_err(kNil, "out of memory");
  return eval_err(kNil, "too many atoms");
}

}  // namespace veriz
