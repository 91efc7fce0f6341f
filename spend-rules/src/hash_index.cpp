#include "zarn/consensus/hash_index.h"

#include <algorithm>
#include <cstring>
#include <random>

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

KeySource& key_source() {
  thread_local KeySource source;
  return source;
}

}  // namespace

HashIndex::HashIndex() noexcept {
  KeySource& ks = key_source();
  k0_ = ks.k0++;
  k1_ = ks.k1;
}

uint64_t HashIndex::hash(std::span<const uint8_t> bytes) const noexcept {
  zarn::SipHasher13 h(k0_, k1_);
  h.write(bytes);
  return h.finish();
}

uint64_t HashIndex::hash(std::span<const uint8_t> bytes, uint64_t extra) const noexcept {
  zarn::SipHasher13 h(k0_, k1_);
  h.write(bytes);
  h.write_u64(extra);
  return h.finish();
}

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
  size_t cap = slots_.empty() ? 16 : slots_.size();
  while (cap < 2 * n) cap *= 2;
  if (cap > slots_.size()) grow(cap);
}

void HashIndex::insert(uint64_t h, uint32_t index) {
  // Load stays at most one half, so probes stay short and a free slot always exists.
  if (2 * (count_ + 1) > slots_.size()) grow(slots_.empty() ? 16 : 2 * slots_.size());
  const size_t mask = slots_.size() - 1;
  size_t i = h & mask;
  while (slots_[i].used) i = (i + 1) & mask;
  slots_[i] = Slot{h, index, 1};
  ++count_;
}

void HashIndex::clear() noexcept {
  std::fill(slots_.begin(), slots_.end(), Slot{});
  count_ = 0;
}

std::pair<uint32_t, bool> Hash32Set::insert(std::span<const uint8_t, 32> v) {
  const uint64_t h = index_.hash(v);
  const auto found = index_.find(h, [&](uint32_t i) { return std::memcmp(items_[i].data(), v.data(), 32) == 0; });
  if (found) return {*found, false};
  const auto idx = static_cast<uint32_t>(items_.size());
  Hash32 copy;
  std::memcpy(copy.data(), v.data(), 32);
  items_.push_back(copy);
  index_.insert(h, idx);
  return {idx, true};
}

std::optional<uint32_t> Hash32Set::find(std::span<const uint8_t> v) const {
  if (v.size() != 32 || items_.empty()) return std::nullopt;
  const uint64_t h = index_.hash(v);
  return index_.find(h, [&](uint32_t i) { return std::memcmp(items_[i].data(), v.data(), 32) == 0; });
}

}  // namespace zarn::consensus
