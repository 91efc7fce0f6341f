#include "veriz/serde/read_cache_lookup.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "veriz/allocator.h"
#include "veriz/serde/tree_hash_primitives.h"

namespace veriz {
namespace {

// Keys drawn once per process: the hashes come from trees an adversary may shape, so bucket
// placement must not be predictable from them.
struct ProcessKeys {
  uint64_t k0, k1;
  ProcessKeys() {
    std::random_device rd;
    k0 = (uint64_t(rd()) << 32) ^ rd();
    k1 = (uint64_t(rd()) << 32) ^ rd();
  }
};

const ProcessKeys& process_keys() {
  static const ProcessKeys keys;
  return keys;
}

inline uint64_t load64(const uint8_t* p) noexcept {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

__extension__ typedef unsigned __int128 Uint128;

inline uint64_t mix(uint64_t a, uint64_t b) noexcept {
  Uint128 m = static_cast<Uint128>(a) * b;
  return static_cast<uint64_t>(m) ^ static_cast<uint64_t>(m >> 64);
}

}  // namespace

size_t ReadCacheLookup::DigestHash::operator()(const zarn::Digest32& d) const noexcept {
  uint64_t a = mix(load64(d.data()) ^ k0, load64(d.data() + 8) ^ k1);
  uint64_t b = mix(load64(d.data() + 16) ^ k1, load64(d.data() + 24) ^ k0);
  return static_cast<size_t>(mix(a ^ 0x9E3779B97F4A7C15ULL, b ^ k0));
}

ReadCacheLookup::ReadCacheLookup()
    : ids_(64, DigestHash{process_keys().k0, process_keys().k1}) {
  root_ = intern(kNilTreeHash);
  count_[root_] = 1;
}

uint32_t ReadCacheLookup::intern(const zarn::Digest32& h) {
  auto [it, inserted] = ids_.try_emplace(h, static_cast<uint32_t>(hashes_.size()));
  if (inserted) {
    hashes_.push_back(h);
    count_.push_back(0);
    first_link_.push_back(kNone);
    last_link_.push_back(kNone);
    seen_.push_back(0);
  }
  return it->second;
}

void ReadCacheLookup::add_link(uint32_t child, uint32_t parent, uint8_t direction) {
  uint32_t index = static_cast<uint32_t>(links_.size());
  links_.push_back({parent, kNone, direction});
  if (last_link_[child] == kNone) {
    first_link_[child] = index;
  } else {
    links_[last_link_[child]].next = index;
  }
  last_link_[child] = index;
}

void ReadCacheLookup::push_id(uint32_t id) {
  uint32_t new_root = intern(tree_hash_pair(hashes_[id], hashes_[root_]));
  read_stack_.push_back({id, root_});
  ++count_[id];
  ++count_[new_root];
  add_link(id, new_root, 0);
  add_link(root_, new_root, 1);
  root_ = new_root;
}

void ReadCacheLookup::push(const zarn::Digest32& id) { push_id(intern(id)); }

zarn::Digest32 ReadCacheLookup::pop() {
  if (read_stack_.empty()) fatal("stack empty");
  StackEntry e = read_stack_.back();
  read_stack_.pop_back();
  --count_[e.item];
  --count_[root_];
  root_ = e.prior_root;
  return hashes_[e.item];
}

void ReadCacheLookup::pop_two_and_cons() {
  if (read_stack_.size() < 2) fatal("stack empty");
  uint32_t right = read_stack_.back().item;
  pop();
  uint32_t left = read_stack_.back().item;
  pop();
  ++count_[left];
  ++count_[right];
  uint32_t pair = intern(tree_hash_pair(hashes_[left], hashes_[right]));
  add_link(left, pair, 0);
  add_link(right, pair, 1);
  push_id(pair);
}

std::optional<std::vector<uint8_t>> ReadCacheLookup::find_shortest_path(const zarn::Digest32& id,
                                                                        uint64_t serialized_length) {
  if (serialized_length <= 2) return std::nullopt;
  uint64_t spare = serialized_length - 2;
  uint64_t max_steps = spare >= (uint64_t(1) << 61) ? UINT64_MAX - 1 : 8 * spare - 1;

  // Every hash the root can be reached from has been interned by push.
  auto found = ids_.find(id);
  if (found == ids_.end()) return std::nullopt;

  if (++generation_ == 0) {  // the stamps wrapped: clear them once
    std::fill(seen_.begin(), seen_.end(), 0);
    generation_ = 1;
  }
  search_.clear();
  search_.push_back({found->second, kNone, 0});
  seen_[found->second] = generation_;
  size_t level_begin = 0;
  uint64_t steps = 0;  // the length of every path in the current level
  std::vector<uint32_t> answers;
  bool stop = false;
  while (true) {
    size_t level_end = search_.size();
    for (size_t i = level_begin; i < level_end && !stop; ++i) {
      uint32_t h = search_[i].id;
      if (h == root_) {
        answers.push_back(static_cast<uint32_t>(i));
        continue;
      }
      for (uint32_t l = first_link_[h]; l != kNone; l = links_[l].next) {
        const Link& link = links_[l];
        if (count_[link.parent] > 0 && seen_[link.parent] != generation_) {
          if (steps + 1 > max_steps) {
            stop = true;
            break;
          }
          search_.push_back({link.parent, static_cast<uint32_t>(i), link.direction});
        }
        seen_[link.parent] = generation_;
      }
    }
    if (stop || !answers.empty()) break;
    if (search_.size() == level_end) return std::nullopt;
    level_begin = level_end;
    ++steps;
  }
  if (answers.empty()) return std::nullopt;

  // The path atom: the step at the root in the lowest bit of the last byte, then the steps below
  // it, then an end-marker bit.
  size_t nbytes = static_cast<size_t>((steps + 8) / 8);
  std::optional<std::vector<uint8_t>> best;
  std::vector<uint8_t> atom(nbytes);
  for (uint32_t a : answers) {
    std::fill(atom.begin(), atom.end(), 0);
    uint64_t bit = 0;
    for (uint32_t e = a; search_[e].prev != kNone; e = search_[e].prev, ++bit) {
      if (search_[e].direction) atom[nbytes - 1 - bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
    }
    atom[nbytes - 1 - bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
    if (!best || atom < *best) best = atom;
  }
  return best;
}

}  // namespace veriz
