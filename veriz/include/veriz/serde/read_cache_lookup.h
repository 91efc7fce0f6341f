// ReadCacheLookup: the back-reference writer's model of the reader's value stack, by tree hash.
//
// It knows the hash of the stack list as a whole (the root) and, for every hash seen, the pairs
// containing it as first or rest. find_shortest_path searches breadth-first from a hash up to the
// root along links to pairs still reachable, each hash entered once (through the first link met),
// and returns the byte-wise smallest of the shortest paths as a path atom. The exact order of that
// search decides the writer's output bytes, so it must not be "improved"; the search down from the
// root that may answer instead is proven to give the same atom (see read_cache_lookup.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "zarn/platform/sha256.h"

namespace veriz {

class ReadCacheLookup {
 public:
  // The empty stack: the root is the hash of nil.
  ReadCacheLookup();

  // A value with tree hash `id` is pushed.
  void push(const zarn::Digest32& id);
  // Pops the most recent value and returns its hash; fatal ("stack empty") on an empty stack.
  zarn::Digest32 pop();
  // The two most recent values become one pair, as the reader does when a pair is complete.
  void pop_two_and_cons();
  // The path atom from the root to a value with hash `id`, for a subtree whose plain form takes
  // `serialized_length` bytes; none when no path of fewer than serialized_length - 2 bytes exists
  // (so values of at most 2 bytes are never referenced).
  std::optional<std::vector<uint8_t>> find_shortest_path(const zarn::Digest32& id, uint64_t serialized_length);

 private:
  // Every distinct (child, parent) link once, on two chains: the child's parents in the order
  // first appended, and the parent's children (at most its first and its rest).
  struct Link {
    uint32_t parent;
    uint32_t child;
    uint32_t next;     // next link of the same child, or kNone
    uint32_t next_in;  // next link of the same parent, or kNone
    uint8_t direction;  // 0: the child is the parent's first; 1: its rest
  };
  struct StackEntry {
    uint32_t item;
    uint32_t prior_root;
  };
  struct DigestHash {
    uint64_t k0, k1;
    size_t operator()(const zarn::Digest32& d) const noexcept;
  };
  enum class Outcome : uint8_t { Found, None, Undecided, OutOfWork };
  static constexpr uint32_t kNone = 0xFFFFFFFF;

  // The dense id of a hash, made on first sight.
  uint32_t intern(const zarn::Digest32& h);
  void add_link(uint32_t child, uint32_t parent, uint8_t direction);
  void push_id(uint32_t id);
  // The two exact searches, each resumable: a call does at most `work` steps more and answers
  // OutOfWork when they were not enough.
  void start_up(uint32_t id);
  Outcome search_up(uint64_t max_steps, size_t work, std::vector<uint8_t>& atom);
  void start_down();
  Outcome search_down(uint32_t id, uint64_t max_steps, size_t work, std::vector<uint8_t>& atom);

  std::unordered_map<zarn::Digest32, uint32_t, DigestHash> ids_;
  std::vector<zarn::Digest32> hashes_;   // by id
  std::vector<uint32_t> count_;          // live references, by id
  std::vector<uint32_t> first_link_;     // head of each id's parent links, by id
  std::vector<uint32_t> last_link_;      // tail, so links stay in the order appended
  std::vector<uint32_t> first_in_;       // head of each id's child links, by id
  std::vector<uint32_t> seen_;           // search generation that last entered each id
  std::vector<Link> links_;
  std::vector<StackEntry> read_stack_;
  uint32_t root_;
  uint32_t generation_ = 0;

  // Scratch of the breadth-first search: entries (id, step, previous entry) chained back to the
  // hash searched for, so paths are rebuilt only for the answers.
  struct SearchEntry {
    uint32_t id;
    uint32_t prev;
    uint8_t direction;
  };
  std::vector<SearchEntry> search_;

  // Where a search stopped: the entry being expanded, the end of its level, the next link of the
  // entry once begun, and the length of the level's paths.
  struct Cursor {
    size_t i = 0;
    size_t level_end = 0;
    uint32_t link = 0;
    bool started = false;
    uint64_t steps = 0;
    uint32_t answer = 0;  // the search up's root entry, kNone before it is met
  };
  Cursor up_;
  Cursor down_;

  // Scratch of the search down from the root: the generation that reached each id, its depth
  // and the earliest-appended link to a live parent one level nearer the root.
  std::vector<uint32_t> down_seen_;
  std::vector<uint32_t> depth_;
  std::vector<uint32_t> best_link_;
  std::vector<uint32_t> queue_;
  uint32_t down_generation_ = 0;
};

}  // namespace veriz
