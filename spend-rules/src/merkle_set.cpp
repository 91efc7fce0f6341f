/*
 * Computes the root hash of a set of 32-byte values as a binary tree keyed by their bits. Each
 * level partitions the values in place by one bit and recurses, so the caller's array ends up
 * reordered. Duplicates don't change the root, and neither does the input order.
 */
#include "zarn/consensus/merkle_set.h"

#include <algorithm>

#include "veriz/allocator.h"
#include "zarn/platform/sha256.h"

namespace zarn::consensus {

namespace {

// Bits count from the top of each byte: depth 0 tests 0x80 of byte 0, depth 9 tests 0x40 of byte
// 1.
inline bool bit_at(const Hash32& v, uint32_t depth) { return (v[depth / 8] & (0x80 >> (depth % 8))) != 0; }

// A node over two terminals is hashed as type 2; its separate kind only tells the caller whether
// one-sided levels may be skipped.
inline uint8_t written(MerkleNodeType t) {
  return t == MerkleNodeType::kMiddleOfTerminals ? 2 : static_cast<uint8_t>(t);
}

// SHA-256 of 30 zero bytes, the two type bytes and the two hashes.
Hash32 hash_middle(uint8_t left_type, uint8_t right_type, const Hash32& left, const Hash32& right) {
  uint8_t buf[96] = {};
  buf[30] = left_type;
  buf[31] = right_type;
  std::copy(left.begin(), left.end(), buf + 32);
  std::copy(right.begin(), right.end(), buf + 64);
  return zarn::sha256(std::span<const uint8_t>(buf, sizeof buf));
}

constexpr Hash32 kEmptyHash{};

}  // namespace

std::pair<Hash32, MerkleNodeType> hash_merkle_subtree(std::span<Hash32> values, uint32_t depth) {
  if (values.empty()) veriz::fatal("hash_merkle_subtree: empty range");
  if (values.size() == 1) return {values[0], MerkleNodeType::kTerminal};
  const auto mid = std::partition(values.begin(), values.end(), [&](const Hash32& v) { return !bit_at(v, depth); });
  const size_t left_count = static_cast<size_t>(mid - values.begin());
  if (left_count != 0 && left_count != values.size()) {
    std::span<Hash32> left = values.first(left_count);
    std::span<Hash32> right = values.subspan(left_count);
    if (depth == 255) {
      // Each side holds copies of one value.
      return {hash_middle(1, 1, left[0], right[0]), MerkleNodeType::kMiddleOfTerminals};
    }
    const auto [hl, tl] = hash_merkle_subtree(left, depth + 1);
    const auto [hr, tr] = hash_merkle_subtree(right, depth + 1);
    const MerkleNodeType t = (tl == MerkleNodeType::kTerminal && tr == MerkleNodeType::kTerminal)
                                 ? MerkleNodeType::kMiddleOfTerminals
                                 : MerkleNodeType::kMiddle;
    return {hash_middle(written(tl), written(tr), hl, hr), t};
  }
  // Values still together after the last bit are equal, so duplicates collapse to one terminal.
  if (depth == 255) return {values[0], MerkleNodeType::kTerminal};
  const auto [h, t] = hash_merkle_subtree(values, depth + 1);
  // A one-sided level adds no hash over a terminal or a pair of terminals. Two values that share
  // three leading bits thus hash as if they split at once, while three values sharing the first
  // bit get a middle node with an empty side.
  if (t != MerkleNodeType::kMiddle) return {h, t};
  if (left_count != 0) return {hash_middle(2, 0, h, kEmptyHash), MerkleNodeType::kMiddle};
  return {hash_middle(0, 2, kEmptyHash, h), MerkleNodeType::kMiddle};
}

Hash32 calculate_merkle_set_root(std::span<Hash32> values) {
  if (values.empty()) return kEmptyHash;
  const auto [h, t] = hash_merkle_subtree(values, 0);
  if (t == MerkleNodeType::kEmpty) veriz::fatal("calculate_merkle_set_root: empty subtree");
  // A lone value is hashed behind a 0x01 byte, so the root is not the value itself.
  if (t == MerkleNodeType::kTerminal) {
    uint8_t buf[33];
    buf[0] = 0x01;
    std::copy(h.begin(), h.end(), buf + 1);
    return zarn::sha256(std::span<const uint8_t>(buf, sizeof buf));
  }
  return h;
}

}  // namespace zarn::consensus
