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
    first_in_.push_back(kNone);
    seen_.push_back(0);
    down_seen_.push_back(0);
    depth_.push_back(0);
    best_link_.push_back(kNone);
  }
  return it->second;
}

// A link from a child to a parent it already has is dropped: in the search the earlier link
// enters (or rejects) that parent first, so the later one would always meet it already seen.
void ReadCacheLookup::add_link(uint32_t child, uint32_t parent, uint8_t direction) {
  for (uint32_t l = first_in_[parent]; l != kNone; l = links_[l].next_in) {
    if (links_[l].child == child) return;
  }
  uint32_t index = static_cast<uint32_t>(links_.size());
  links_.push_back({parent, child, kNone, first_in_[parent], direction});
  first_in_[parent] = index;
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

// Why two searches give the same answer.
//
// The search up from the hash enters each hash once, level by level, through the first link met,
// so every hash at level k is entered along the lexicographically smallest sequence of link
// positions (positions in each child's parent list, i.e. the order links were appended) among its
// paths of k steps, and the level is ordered by those sequences. The root is entered at most
// once, so the answer is the root's such path at its distance d, when d < max_steps. When
// d == max_steps the answer also depends on whether an entry ordered before the root in that last
// level has a parent not yet entered (the search then stops with nothing), which only the search
// up can tell.
//
// The search down goes from the root over child links, expanding only live hashes (a link is
// usable exactly when its parent is live, whatever the child). It gives every hash its distance
// from the root and, among the links to live parents one level nearer the root, the one appended
// first. Following those links from the hash is the greedy choice of the smallest link position
// that still leads to the root in the remaining steps, which is that same smallest sequence. The
// search down costs what the root's neighbourhood costs and the search up what the hash's
// ancestors cost; a hash repeated in N stack values has N live parents, all scanned by every
// search up, while the root still sits a few steps from its nearest copy. So both run in turns
// and the first to finish answers; the work is at most about twice that of the cheaper one.
std::optional<std::vector<uint8_t>> ReadCacheLookup::find_shortest_path(const zarn::Digest32& id,
                                                                        uint64_t serialized_length) {
  if (serialized_length <= 2) return std::nullopt;
  uint64_t spare = serialized_length - 2;
  uint64_t max_steps = spare >= (uint64_t(1) << 61) ? UINT64_MAX - 1 : 8 * spare - 1;

  // Every hash the root can be reached from has been interned by push.
  auto found = ids_.find(id);
  if (found == ids_.end()) return std::nullopt;
  uint32_t start = found->second;
  if (start == root_) return std::vector<uint8_t>{0x01};

  // The two searches take turns of a fixed amount of work, each resuming where it stopped.
  constexpr size_t kTurn = 64;
  start_up(start);
  start_down();
  std::vector<uint8_t> atom;
  while (true) {
    Outcome up = search_up(max_steps, kTurn, atom);
    if (up == Outcome::Found) return atom;
    if (up == Outcome::None) return std::nullopt;
    Outcome down = search_down(start, max_steps, kTurn, atom);
    if (down == Outcome::Found) return atom;
    if (down == Outcome::None) return std::nullopt;
    if (down == Outcome::Undecided) break;
  }
  // The root lies exactly max_steps away: only the search up knows whether it is reached.
  return search_up(max_steps, SIZE_MAX, atom) == Outcome::Found ? std::optional(atom) : std::nullopt;
}

void ReadCacheLookup::start_up(uint32_t id) {
  if (++generation_ == 0) {  // the stamps wrapped: clear them once
    std::fill(seen_.begin(), seen_.end(), 0);
    generation_ = 1;
  }
  search_.clear();
  search_.push_back({id, kNone, 0});
  seen_[id] = generation_;
  up_ = {};
  up_.level_end = 1;
  up_.answer = kNone;
}

ReadCacheLookup::Outcome ReadCacheLookup::search_up(uint64_t max_steps, size_t work, std::vector<uint8_t>& atom) {
  size_t done = 0;
  bool stop = false;
  while (!stop) {
    if (up_.i == up_.level_end) {  // a level is complete
      if (up_.answer != kNone) break;
      if (search_.size() == up_.level_end) return Outcome::None;
      up_.level_end = search_.size();
      ++up_.steps;
    }
    if (!up_.started) {
      if (++done > work) return Outcome::OutOfWork;
      uint32_t h = search_[up_.i].id;
      if (h == root_) {
        up_.answer = static_cast<uint32_t>(up_.i);
        ++up_.i;
        continue;
      }
      up_.link = first_link_[h];
      up_.started = true;
    }
    for (; up_.link != kNone; up_.link = links_[up_.link].next) {
      if (++done > work) return Outcome::OutOfWork;
      const Link& link = links_[up_.link];
      if (count_[link.parent] > 0 && seen_[link.parent] != generation_) {
        if (up_.steps + 1 > max_steps) {
          stop = true;
          break;
        }
        search_.push_back({link.parent, static_cast<uint32_t>(up_.i), link.direction});
      }
      seen_[link.parent] = generation_;
    }
    if (stop) break;
    up_.started = false;
    ++up_.i;
  }
  if (up_.answer == kNone) return Outcome::None;

  // The path atom: the step at the root in the lowest bit of the last byte, then the steps below
  // it, then an end-marker bit.
  size_t nbytes = static_cast<size_t>((up_.steps + 8) / 8);
  atom.assign(nbytes, 0);
  uint64_t bit = 0;
  for (uint32_t e = up_.answer; search_[e].prev != kNone; e = search_[e].prev, ++bit) {
    if (search_[e].direction) atom[nbytes - 1 - bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
  }
  atom[nbytes - 1 - bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
  return Outcome::Found;
}

void ReadCacheLookup::start_down() {
  if (++down_generation_ == 0) {
    std::fill(down_seen_.begin(), down_seen_.end(), 0);
    down_generation_ = 1;
  }
  queue_.clear();
  queue_.push_back(root_);
  down_seen_[root_] = down_generation_;
  depth_[root_] = 0;
  down_ = {};
  down_.level_end = 1;
}

ReadCacheLookup::Outcome ReadCacheLookup::search_down(uint32_t id, uint64_t max_steps, size_t work,
                                                      std::vector<uint8_t>& atom) {
  size_t done = 0;
  while (true) {
    if (down_.i == down_.level_end) {  // the level at down_.steps is expanded
      ++down_.steps;
      // The hash is never the root, so it is first met while a level is expanded; the level is
      // finished so that its best link is final.
      if (down_seen_[id] == down_generation_) break;
      if (queue_.size() == down_.level_end || down_.steps >= max_steps) return Outcome::None;
      down_.level_end = queue_.size();
    }
    if (!down_.started) {
      if (++done > work) return Outcome::OutOfWork;
      uint32_t p = queue_[down_.i];
      if (count_[p] == 0) {  // no link into a dead parent can be used
        ++down_.i;
        continue;
      }
      down_.link = first_in_[p];
      down_.started = true;
    }
    uint32_t below = static_cast<uint32_t>(down_.steps + 1);
    for (; down_.link != kNone; down_.link = links_[down_.link].next_in) {
      if (++done > work) return Outcome::OutOfWork;
      uint32_t l = down_.link;
      uint32_t c = links_[l].child;
      if (down_seen_[c] != down_generation_) {
        down_seen_[c] = down_generation_;
        depth_[c] = below;
        best_link_[c] = l;
        queue_.push_back(c);
      } else if (depth_[c] == below && l < best_link_[c]) {
        best_link_[c] = l;
      }
    }
    down_.started = false;
    ++down_.i;
  }
  uint64_t steps = down_.steps;  // the hash's distance from the root
  if (steps == max_steps) return Outcome::Undecided;

  // The steps taken from the hash up; the first of them goes in the highest bit.
  size_t nbytes = static_cast<size_t>((steps + 8) / 8);
  atom.assign(nbytes, 0);
  uint64_t bit = steps;
  atom[nbytes - 1 - bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
  for (uint32_t h = id; h != root_;) {
    const Link& link = links_[best_link_[h]];
    --bit;
    if (link.direction) atom[nbytes - 1 - bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
    h = link.parent;
  }
  return Outcome::Found;
}

}  // namespace veriz
