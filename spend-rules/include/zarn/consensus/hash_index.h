// Hash tables keyed by data that a block's author chooses (coin ids, puzzle hashes, announcement
// ids). Every table hashes with SipHash-1-3 under its own random keys, so collisions cannot be
// ground in advance. The tables hold 32-bit indices into a vector owned by the caller, which keeps
// the items in insertion order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zarn::consensus {

using Hash32 = std::array<uint8_t, 32>;

// Open-addressing map from (keyed hash, caller equality) to an item index.
class HashIndex {
 public:
  // Takes fresh keys from the calling thread's key source.
  HashIndex() noexcept;

  uint64_t hash(std::span<const uint8_t> bytes) const noexcept;
  // Hash of `bytes` followed by the 8 little-endian bytes of `extra`.
  uint64_t hash(std::span<const uint8_t> bytes, uint64_t extra) const noexcept;

  // The index of an entry with hash `h` for which eq(index) holds.
  template <typename Eq>
  std::optional<uint32_t> find(uint64_t h, Eq&& eq) const {
    if (slots_.empty()) return std::nullopt;
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (!s.used) return std::nullopt;
      if (s.hash == h && eq(s.index)) return s.index;
    }
  }
  // Adds an entry; the caller has checked that no equal one is present.
  void insert(uint64_t h, uint32_t index);
  size_t size() const noexcept { return count_; }
  void reserve(size_t n);

 private:
  struct Slot {
    uint64_t hash = 0;
    uint32_t index = 0;
    uint32_t used = 0;
  };
  void grow(size_t capacity);

  std::vector<Slot> slots_;
  size_t count_ = 0;
  uint64_t k0_;
  uint64_t k1_;
};

// An insertion-ordered set of 32-byte values.
class Hash32Set {
 public:
  // Inserts `v`; returns its index and whether it was new.
  std::pair<uint32_t, bool> insert(std::span<const uint8_t, 32> v);
  std::optional<uint32_t> find(std::span<const uint8_t> v) const;
  bool contains(std::span<const uint8_t> v) const { return find(v).has_value(); }
  const Hash32& operator[](size_t i) const { return items_[i]; }
  size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }
  void reserve(size_t n) {
    items_.reserve(n);
    index_.reserve(n);
  }

 private:
  std::vector<Hash32> items_;
  HashIndex index_;
};

}  // namespace zarn::consensus
