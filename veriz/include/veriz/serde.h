// Serialized programs: the four readers and the two writers of the node byte format.
//
// Byte format, from a value's first byte: FF a pair (first, then rest, follow); 80 the empty atom;
// 00..7F a one-byte atom; FE (back-reference form only) a path atom naming a value read earlier;
// any other byte with the top bit set starts an atom's length prefix.
//
// Every reader works from the first byte of its input, reads exactly one value, leaves the bytes
// after it unread, never recurses on the input's nesting and allocates nothing proportional to a
// declared length that the input does not hold. On an error, nodes already made stay in the arena.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "veriz/allocator.h"
#include "veriz/node.h"
#include "zarn/platform/result.h"
#include "zarn/platform/sha256.h"

namespace veriz {

enum class IoErrorKind : uint8_t {
  UnexpectedEof,  // "failed to fill whole buffer"
  InvalidInput,   // "bad encoding"
  Other,          // the message of an EvalErr (its node is dropped)
  OutOfMemory,    // "out of memory": the plain writer's byte budget is spent
  InvalidData,    // "atom too big"
};

// The error of every reader and writer: a kind and the text its display shows.
struct IoError {
  IoErrorKind kind = IoErrorKind::Other;
  std::string text;

  static IoError unexpected_eof() { return {IoErrorKind::UnexpectedEof, "failed to fill whole buffer"}; }
  static IoError bad_encoding() { return {IoErrorKind::InvalidInput, "bad encoding"}; }
  static IoError other(std::string message) { return {IoErrorKind::Other, std::move(message)}; }
  static IoError out_of_memory() { return {IoErrorKind::OutOfMemory, "out of memory"}; }
  static IoError atom_too_big() { return {IoErrorKind::InvalidData, "atom too big"}; }

  const std::string& display() const noexcept { return text; }
  bool operator==(const IoError&) const = default;
};

template <typename T>
using IoResult = zarn::Result<T, IoError>;

// The plain writer's output budget, in bytes.
inline constexpr uint64_t kSerializeBudget = 2'000'000;
// Atoms of this many bytes or more cannot be written or read (the prefix holds 34 bits).
inline constexpr uint64_t kMaxAtomLength = 0x400000000;

// Reads the plain form. The bytes 80 and 01 give the arena's nil and one; every other atom is new.
// Errors: UnexpectedEof, InvalidInput, Other ("too many pairs", "too many atoms", "out of memory").
IoResult<NodePtr> deserialize_node(Allocator& allocator, std::span<const uint8_t> bytes);

// Reads the back-reference form. The reader's value stack lives in the arena as a proper list
// (one pair per value read, one more per input pair; the cells stay in the arena); FE and a path
// atom push the node that path selects from that list, shared, not copied. A path that cannot be
// followed is Other with the traversal's message ("path into atom").
IoResult<NodePtr> deserialize_node_backrefs(Allocator& allocator, std::span<const uint8_t> bytes);

// The number of bytes the first serialized value occupies (a back-reference counts as one value;
// its path is not followed). Uses no arena.
IoResult<uint64_t> measure_serialized_length(std::span<const uint8_t> bytes);
// The same scan where the reason for a failure does not matter: 0 where it fails (a value is
// never empty). A plain integer, so that it comes back in a register.
uint64_t try_measure_serialized_length(std::span<const uint8_t> bytes) noexcept;

// The tree hash of the plain-form value at the start of `bytes`, without building it. FE is
// refused as "bad encoding" (UnexpectedEof when the six bytes of such a prefix are missing).
IoResult<zarn::Digest32> tree_hash_from_bytes(std::span<const uint8_t> bytes);

// Writes the plain form, pre-order, under a budget of 2,000,000 bytes ("out of memory" past it).
// Shared nodes are written out in full wherever they occur.
IoResult<std::vector<uint8_t>> serialize_node(const Allocator& allocator, NodePtr node);

// Writes the back-reference form: a subtree equal to a value the reader can reach from its stack
// at that point, along a path shorter than the subtree's own plain form, is written as FE and
// the shortest such path (the byte-wise smallest among equals). No budget.
IoResult<std::vector<uint8_t>> serialize_node_backrefs(const Allocator& allocator, NodePtr node);

// Short names for the plain reader and writer, as the tests and harnesses call them.
inline IoResult<NodePtr> node_from_bytes(Allocator& a, std::span<const uint8_t> b) { return deserialize_node(a, b); }
inline IoResult<std::vector<uint8_t>> node_to_bytes(const Allocator& a, NodePtr n) { return serialize_node(a, n); }

}  // namespace veriz
