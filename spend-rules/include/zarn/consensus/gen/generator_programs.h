// The fixed programs of the block-generator runs, in their plain serialized form.
#pragma once

#include <cstdint>
#include <span>

namespace zarn::consensus {

// The generator ROM (737 bytes): run on (generator (refs)), it runs the block's generator on
// (deserializer refs) and then every spend's puzzle on its solution, returning
// ((parent puzzle_hash amount conditions . more) ...) followed by the rest of the output.
extern const std::span<const uint8_t> kGeneratorRom;

// The deserializer (471 bytes, bytes 50 to 520 of the ROM): run on (b), it returns the tree of
// the serialized program in atom b. It runs as machine code, never as the native reader.
extern const std::span<const uint8_t> kDeserializer;

// The decompression program that a compressed generator applies to its back-reference atom
// (858 bytes).
extern const std::span<const uint8_t> kDecompressor;

}  // namespace zarn::consensus
