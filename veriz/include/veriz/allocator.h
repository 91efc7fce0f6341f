// Allocator: the arena that owns every node of one machine run.
//
// One byte heap holds every atom's bytes; atoms are (start, end) offset ranges into it, so a
// substring shares the bytes of its source; pairs are (first, rest) handle entries. Nodes are
// freed only all together, or by rolling back to a Checkpoint. Three limits (heap bytes, pairs,
// atoms) are consensus: exceeding one is an EvalErr with a fixed text. On any error the arena is
// left exactly as it was.
//
// A new arena starts on the buffers that an earlier arena of the same thread gave back with
// recycle() (see thread_cache.h), so a call that recycles its arena leaves the next one memory
// that is already mapped; limits and results do not depend on where the buffers came from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "veriz/node.h"
#include "veriz/number.h"

namespace veriz {

struct Checkpoint {
  uint64_t u8s = 0;
  uint64_t pairs = 0;
  uint64_t atoms = 0;
};

// A node seen from outside: an atom, or a pair with its two children.
struct NodeView {
  enum class Kind : uint8_t { Atom, Pair };
  Kind kind;
  NodePtr first = kNil;  // pairs only
  NodePtr rest = kNil;   // pairs only
  bool is_atom() const noexcept { return kind == Kind::Atom; }
  bool is_pair() const noexcept { return kind == Kind::Pair; }
};

inline constexpr uint64_t kMaxHeapLimit = 0xFFFFFFFF;
inline constexpr uint64_t kMaxPairLimit = 0x7FFFFFFF;
inline constexpr uint64_t kMaxAtomLimit = 0x7FFFFFFE;  // atom_limit must stay below 0x7FFFFFFF

// Aborts with a message: an internal error that program input cannot reach.
[[noreturn]] void fatal(const char* message);

// Growable byte buffer that does not zero what it adds; the arena's heap.
class ByteHeap {
 public:
  ByteHeap() = default;
  ByteHeap(const ByteHeap&) = delete;
  ByteHeap& operator=(const ByteHeap&) = delete;
  ByteHeap(ByteHeap&& o) noexcept : data_(o.data_), size_(o.size_), cap_(o.cap_) {
    o.data_ = nullptr;
    o.size_ = o.cap_ = 0;
  }
  ByteHeap& operator=(ByteHeap&& o) noexcept;
  ~ByteHeap() { std::free(data_); }

  uint8_t* data() noexcept { return data_; }
  const uint8_t* data() const noexcept { return data_; }
  size_t size() const noexcept { return size_; }
  size_t capacity() const noexcept { return cap_; }
  // Grows the capacity to at least `cap`; existing bytes stay (the buffer may move).
  void reserve(size_t cap);
  // Appends `n` bytes of unspecified content and returns where they start.
  uint8_t* grow(size_t n) {
    if (cap_ - size_ < n) reserve(size_ + n);
    uint8_t* p = data_ + size_;
    size_ += n;
    return p;
  }
  // Appends `n` bytes like grow, but leaves at least `slack` writable bytes from the returned
  // pointer (n <= slack), so a caller can store a whole word and keep only its first n bytes.
  uint8_t* grow_with_slack(size_t n, size_t slack) {
    if (cap_ - size_ < slack) reserve(size_ + slack);
    uint8_t* p = data_ + size_;
    size_ += n;
    return p;
  }
  void truncate(size_t n) noexcept { size_ = n; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t cap_ = 0;
};

class Allocator {
 public:
  struct PairEntry {
    NodePtr first;
    NodePtr rest;
  };
  struct AtomEntry {
    uint32_t start;
    uint32_t end;
  };

  // Default limits: heap 0xFFFFFFFF bytes, 0x7FFFFFFF pairs, 0x7FFFFFFE atoms.
  Allocator();
  // Fatal unless heap_limit <= 0xFFFFFFFF, pair_limit <= 0x7FFFFFFF, atom_limit < 0x7FFFFFFF.
  Allocator(uint64_t heap_limit, uint64_t pair_limit, uint64_t atom_limit);
  // An arena with the limits of `limits` and room reserved for exactly this many heap bytes,
  // pairs and atoms (beyond nil and one), on buffers of its own rather than the thread's spares:
  // for an arena that outlives the call making it.
  static Allocator with_capacity(const Allocator& limits, size_t heap_bytes, size_t pairs, size_t atoms);
  Allocator(Allocator&&) noexcept = default;
  Allocator& operator=(Allocator&&) noexcept = default;
  Allocator(const Allocator&) = delete;
  Allocator& operator=(const Allocator&) = delete;

  static constexpr NodePtr nil() noexcept { return kNil; }
  static constexpr NodePtr one() noexcept { return kOne; }

  Checkpoint checkpoint() const noexcept { return {u8_vec_.size(), pair_vec_.size(), atom_vec_.size()}; }
  // Fatal if any current length is below the saved one.
  void restore_checkpoint(const Checkpoint& cp);

  // Copies `bytes` (which may lie in this arena's own heap) into a new atom.
  NodeResult new_atom(std::span<const uint8_t> bytes);
  NodeResult new_pair(NodePtr first, NodePtr rest) {
    if (pair_vec_.size() == pair_limit_) return eval_err(kNil, "too many pairs");
    pair_vec_.push_back({first, rest});
    return static_cast<NodePtr>(pair_vec_.size() - 1);
  }
  // An atom naming bytes [start, end) of an existing atom; no bytes are copied.
  NodeResult new_substr(NodePtr node, uint32_t start, uint32_t end);
  // An atom whose bytes are those of `nodes` one after another; `new_size` is their total.
  NodeResult new_concat(uint64_t new_size, std::span<const NodePtr> nodes);
  // The canonical atom form of an integer.
  NodeResult new_number(const Number& n);
  // An atom of the small integer v in canonical form, without going through GMP.
  NodeResult new_small_number(int64_t v);
  // An atom of the last `len` (at most 8) bytes of v in big-endian order, with new_atom's limits
  // and errors. Inline so that small integer results skip the copy through a buffer.
  NodeResult new_atom_from_word(uint64_t v, size_t len) {
    if (heap_limit_ - u8_vec_.size() < len || atom_vec_.size() == atom_limit_) [[unlikely]]
      return atom_limit_error(len);
    size_t start = u8_vec_.size();
    uint8_t* dst = u8_vec_.grow_with_slack(len, 8);
    // The wanted bytes moved to the top of the word, so its big-endian store begins with them;
    // the bytes stored past the atom lie beyond the heap's size and mean nothing.
    uint64_t be = __builtin_bswap64(v << ((64 - 8 * len) & 63));
    std::memcpy(dst, &be, 8);
    return push_atom(static_cast<uint32_t>(start), static_cast<uint32_t>(start + len));
  }
  // The same for 9 to 16 bytes: the last len - 8 bytes of hi, then the 8 bytes of lo.
  NodeResult new_atom_from_words(uint64_t hi, uint64_t lo, size_t len) {
    if (heap_limit_ - u8_vec_.size() < len || atom_vec_.size() == atom_limit_) [[unlikely]]
      return atom_limit_error(len);
    size_t start = u8_vec_.size();
    uint8_t* dst = u8_vec_.grow_with_slack(len, 16);
    uint64_t be_hi = __builtin_bswap64(hi << ((128 - 8 * len) & 63));
    uint64_t be_lo = __builtin_bswap64(lo);
    std::memcpy(dst, &be_hi, 8);
    std::memcpy(dst + (len - 8), &be_lo, 8);
    return push_atom(static_cast<uint32_t>(start), static_cast<uint32_t>(start + len));
  }
  // Appends `len` bytes that the caller then fills through the returned pointer (valid until the
  // arena next grows); the atom's bytes are undefined until filled.
  EvalOr<std::pair<NodePtr, uint8_t*>> new_atom_uninit(size_t len);

  NodeView node_view(NodePtr n) const noexcept {
    if (n < 0) return {NodeView::Kind::Atom, kNil, kNil};
    const PairEntry& p = pair_vec_[static_cast<size_t>(n)];
    return {NodeView::Kind::Pair, p.first, p.rest};
  }
  // The bytes of an atom, valid until the arena next changes. Fatal for a pair.
  std::span<const uint8_t> atom(NodePtr n) const noexcept {
    if (n >= 0) fatal("expected atom, got pair");
    const AtomEntry& a = atom_vec_[static_cast<size_t>(~n)];
    return {u8_vec_.data() + a.start, static_cast<size_t>(a.end - a.start)};
  }
  uint32_t atom_len(NodePtr n) const noexcept {
    if (n >= 0) fatal("expected atom, got pair");
    const AtomEntry& a = atom_vec_[static_cast<size_t>(~n)];
    return a.end - a.start;
  }
  Number number(NodePtr n) const { return number_from_atom_bytes(atom(n)); }

  size_t heap_size() const noexcept { return u8_vec_.size(); }
  size_t pair_count() const noexcept { return pair_vec_.size(); }
  size_t atom_count() const noexcept { return atom_vec_.size(); }
  uint64_t heap_limit() const noexcept { return heap_limit_; }
  uint64_t pair_limit() const noexcept { return pair_limit_; }
  uint64_t atom_limit() const noexcept { return atom_limit_; }

  // Gives the arena's buffers to the calling thread's spares for the next arena made on this
  // thread. The arena is left without any node: only destruction or assignment may follow. A
  // moved-from arena has no buffers, and recycling it does nothing.
  void recycle() noexcept;

 private:
  struct Uncached {};
  Allocator(Uncached, uint64_t heap_limit, uint64_t pair_limit, uint64_t atom_limit);

  // The error new_atom gives when `len` more bytes or one more atom do not fit.
  [[gnu::cold]] NodeResult atom_limit_error(size_t len) const;
  NodePtr push_atom(uint32_t start, uint32_t end) {
    atom_vec_.push_back({start, end});
    return ~static_cast<NodePtr>(atom_vec_.size() - 1);
  }

  ByteHeap u8_vec_;
  std::vector<PairEntry> pair_vec_;
  std::vector<AtomEntry> atom_vec_;
  uint64_t heap_limit_;
  uint64_t pair_limit_;
  uint64_t atom_limit_;
};

// Recycles an arena when the scope ends, after everything declared later in the scope is gone.
// An arena moved away in the meantime (to outlive the call) is not affected.
class RecycleOnExit {
 public:
  explicit RecycleOnExit(Allocator& a) noexcept : a_(a) {}
  RecycleOnExit(const RecycleOnExit&) = delete;
  RecycleOnExit& operator=(const RecycleOnExit&) = delete;
  ~RecycleOnExit() { a_.recycle(); }

 private:
  Allocator& a_;
};

}  // namespace veriz
