/*
 * Maps keyed 64-bit hashes to positions in a caller's array, using open addressing with linear
 * probing. The index stores hashes and positions but no keys, so lookups take a callback that
 * compares the real items. Hash32Set shows the pattern: hash, find, then append the item and
 * insert its position. Hashes depend on the keys of the table that made them and mean nothing in
 * another table.
 */
#include "zarn/consensus/hash_index.h"

#include <bit>
#include <cstring>
#include <random>
#include <utility>

#include "zarn/platform/siphash.h"

namespace zarn::consensus {

namespace {

// Per-thread keys drawn once from the operating system; each table takes the next k0 so that no
// two tables share keys.
struct KeySource {
  uint64_t k0;
  uint64_t k1;
  KeySource() {
    std::random_device rd;
    k0 = (uint64_t(rd()) << 32) | rd();
    k1 = (uint64_t(rd()) << 32) | rd();
  }
};

// One source per thread, so handing out keys needs no lock.
KeySource& key_source() {
  thread_local KeySource source;
  return source;
}

uint64_t rotl(uint64_t x, int b) noexcept { return (x << b) | (x >> (64 - b)); }

void sip_round(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3) noexcept {
  v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
  v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
  v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
  v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
}

// memcpy allows any alignment, and the swap gives big-endian machines the same words as
// little-endian ones.
uint64_t load_le64(const uint8_t* p) noexcept {
  uint64_t x;
  std::memcpy(&x, p, 8);
  if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
  return x;
}

// SipHash-1-3 of 32 bytes, optionally followed by the 8 bytes of `extra`: the same value as the
// streaming hasher gives for those bytes, without its buffering, since almost every key here is
// a 32-byte digest.
template <bool WithExtra>
uint64_t siphash13_32(uint64_t k0, uint64_t k1, const uint8_t* bytes, uint64_t extra) noexcept {
  uint64_t v0 = k0 ^ 0x736f6d6570736575ULL;
  uint64_t v1 = k1 ^ 0x646f72616e646f6dULL;
  uint64_t v2 = k0 ^ 0x6c7967656e657261ULL;
  uint64_t v3 = k1 ^ 0x7465646279746573ULL;
  const auto compress = [&](uint64_t m) {
    v3 ^= m;
    sip_round(v0, v1, v2, v3);
    v0 ^= m;
  };
  for (int i = 0; i < 4; ++i) compress(load_le64(bytes + 8 * i));
  if constexpr (WithExtra) compress(extra);
  // The last block holds the length in its top byte: 0x20 for 32 bytes, 0x28 for 40. Both lengths
  // are multiples of 8, so no leftover bytes join it.
  const uint64_t b = uint64_t(WithExtra ? 40 : 32) << 56;
  v3 ^= b;
  sip_round(v0, v1, v2, v3);
  v0 ^= b;
  v2 ^= 0xff;
  for (int i = 0; i < 3; ++i) sip_round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

}  // namespace

HashIndex::HashIndex() noexcept {
  KeySource& ks = key_source();
  k0_ = ks.k0++;
  k1_ = ks.k1;
}

uint64_t HashIndex::hash(std::span<const uint8_t> bytes) const noexcept {
  if (bytes.size() == 32) return siphash13_32<false>(k0_, k1_, bytes.data(), 0);
  zarn::SipHasher13 h(k0_, k1_);
  h.write(bytes);
  return h.finish();
}

uint64_t HashIndex::hash(std::span<const uint8_t> bytes, uint64_t extra) const noexcept {
  if (bytes.size() == 32) return siphash13_32<true>(k0_, k1_, bytes.data(), extra);
  zarn::SipHasher13 h(k0_, k1_);
  h.write(bytes);
  h.write_u64(extra);
  return h.finish();
}

// The capacity must be a power of two, since the mask stands in for a modulo, and must exceed the
// entries held, or the probe loop would not end. Entries are placed again by their stored hash, so
// no key is read.
void HashIndex::grow(size_t capacity) {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(capacity, Slot{});
  const size_t mask = capacity - 1;
  for (const Slot& s : old) {
    if (!s.used) continue;
    size_t i = s.hash & mask;
    while (slots_[i].used) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

void HashIndex::reserve(size_t n) {
  // Doubling from 16 keeps the capacity a power of two: n = 100 needs 200 slots and gets 256.
  size_t cap = slots_.empty() ? 16 : slots_.size();
  while (cap < 2 * n) cap *= 2;
  if (cap > slots_.size()) grow(cap);
}

// Adds without looking for an equal entry, so callers must search first. The ninth entry in a
// table of 16 needs 18 slots by the load rule, so the table grows to 32 before probing.
void HashIndex::insert(uint64_t h, uint32_t index) {
  // Load stays at most one half, so probes stay short and a free slot always exists.
  if (2 * (count_ + 1) > slots_.size()) grow(slots_.empty() ? 16 : 2 * slots_.size());
  const size_t mask = slots_.size() - 1;
  size_t i = h & mask;
  while (slots_[i].used) i = (i + 1) & mask;
  slots_[i] = Slot{h, index, 1};
  ++count_;
}

std::pair<uint32_t, bool> Hash32Set::insert(std::span<const uint8_t, 32> v) {
  const uint64_t h = index_.hash(v);
  // Different values can share a hash, so the full 32 bytes decide equality.
  const auto found = index_.find(h, [&](uint32_t i) { return std::memcmp(items_[i].data(), v.data(), 32) == 0; });
  if (found) return {*found, false};
  const auto idx = static_cast<uint32_t>(items_.size());
  Hash32 copy;
  std::memcpy(copy.data(), v.data(), 32);
  // The new item lands at idx, the position taken before the append and recorded in the index
  // next.
  items_.push_back(copy);
  index_.insert(h, idx);
  return {idx, true};
}

std::optional<uint32_t> Hash32Set::find(std::span<const uint8_t> v) const {
  // Another length can't match, and the comparison below would read 32 bytes regardless.
  if (v.size() != 32 || items_.empty()) return std::nullopt;
  const uint64_t h = index_.hash(v);
  return index_.find(h, [&](uint32_t i) { return std::memcmp(items_[i].data(), v.data(), 32) == 0; });
}

}  // namespace zarn::consensus
