// The two rules of the tree hash, kept in the machine package so that its readers and writers can
// hash without depending on the tree-hashing package built on top of it.
//
// An atom with bytes B hashes as SHA-256(01 || B); a pair as SHA-256(02 || hash(first) || hash(rest)).
#pragma once

#include <cstdint>
#include <span>

#include "zarn/platform/sha256.h"

namespace veriz {

zarn::Digest32 tree_hash_atom(std::span<const uint8_t> bytes) noexcept;
zarn::Digest32 tree_hash_pair(const zarn::Digest32& first, const zarn::Digest32& rest) noexcept;
// The tree hashes of the 256 one-byte atoms, by byte (computed once per process): for walks that
// meet many of them.
const zarn::Digest32* tree_hash_one_byte_atoms() noexcept;

// A tree-hash message built ahead of its hashing, padded: a pair's, or a short atom's. Two of
// them hashed together go through the compressor side by side (its rounds interleaved), which
// costs less than one after the other; a walk keeps one back until an independent second comes.
struct TreeHashMessage {
  alignas(16) uint8_t bytes[128];
  uint32_t blocks;  // 1 or 2
};
// Atoms up to this length have a message of at most two blocks.
inline constexpr size_t kTreeHashMessageAtomMax = 118;
void tree_hash_pair_message(TreeHashMessage& m, const zarn::Digest32& first, const zarn::Digest32& rest) noexcept;
// `bytes` is at most kTreeHashMessageAtomMax long.
void tree_hash_atom_message(TreeHashMessage& m, std::span<const uint8_t> bytes) noexcept;
zarn::Digest32 tree_hash_message(const TreeHashMessage& m) noexcept;
// The hashes of two messages, computed together.
void tree_hash_messages(const TreeHashMessage& a, zarn::Digest32& hash_a, const TreeHashMessage& b,
                        zarn::Digest32& hash_b) noexcept;

// Where a walk wants a message's hash: a slot of its hash stack, and an index of its own (a memo
// entry, say).
struct TreeHashDest {
  uint32_t slot;
  uint32_t extra;
};

// Hashes a walk's messages two at a time. The walk builds each message in next() and submits it
// with its destination; one message is held until a second comes, and the two are hashed together,
// each handed to settle(dest, hash). Before reading a hash that may be held (holding() and held()
// say which), the walk calls flush(); it calls flush() at its end too.
template <typename Settle>
class TreeHashPairer {
 public:
  explicit TreeHashPairer(Settle settle) : settle_(settle) {}

  TreeHashMessage& next() noexcept { return messages_[holding_ ? 1 : 0]; }
  void submit(TreeHashDest dest) {
    if (!holding_) {
      holding_ = true;
      dest_ = dest;
      return;
    }
    zarn::Digest32 a, b;
    tree_hash_messages(messages_[0], a, messages_[1], b);
    holding_ = false;
    settle_(dest_, a);
    settle_(dest, b);
  }
  // The hash of `m`, needed at once: hashed together with the held message, if there is one.
  zarn::Digest32 hash_now(const TreeHashMessage& m) {
    if (!holding_) return tree_hash_message(m);
    zarn::Digest32 held_hash, out;
    tree_hash_messages(messages_[0], held_hash, m, out);
    holding_ = false;
    settle_(dest_, held_hash);
    return out;
  }
  bool holding() const noexcept { return holding_; }
  const TreeHashDest& held() const noexcept { return dest_; }
  void flush() {
    if (!holding_) return;
    holding_ = false;
    settle_(dest_, tree_hash_message(messages_[0]));
  }

 private:
  Settle settle_;
  TreeHashMessage messages_[2];  // the held message, then the one built after it
  bool holding_ = false;
  TreeHashDest dest_{};
};

// tree_hash_atom of the empty atom (nil) and of the single byte 01 (one).
inline constexpr zarn::Digest32 kNilTreeHash = {
    0x4b, 0xf5, 0x12, 0x2f, 0x34, 0x45, 0x54, 0xc5,
    0x3b, 0xde, 0x2e, 0xbb, 0x8c, 0xd2, 0xb7, 0xe3,
    0xd1, 0x60, 0x0a, 0xd6, 0x31, 0xc3, 0x85, 0xa5,
    0xd7, 0xcc, 0xe2, 0x3c, 0x77, 0x85, 0x45, 0x9a,
};
inline constexpr zarn::Digest32 kOneTreeHash = {
    0x9d, 0xcf, 0x97, 0xa1, 0x84, 0xf3, 0x26, 0x23,
    0xd1, 0x1a, 0x73, 0x12, 0x4c, 0xeb, 0x99, 0xa5,
    0x70, 0x9b, 0x08, 0x37, 0x21, 0xe8, 0x78, 0xa1,
    0x6d, 0x78, 0xf5, 0x96, 0x71, 0x8b, 0xa7, 0xb2,
};

}  // namespace veriz
