// Generator compression: a program's back-reference serialization carried as one atom C in the
// plain program (2 (1 . DECOMPRESSOR) (1 . C)), which rebuilds the program when run.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "veriz/allocator.h"
#include "veriz/serde.h"

namespace zarn::consensus {

// Reads `program` (back-references allowed) and returns the plain serialization of the wrapped
// program. Malformed input fails with the reader's error; an output above 2,000,000 bytes with
// the plain writer's.
veriz::IoResult<std::vector<uint8_t>> compress_generator(std::span<const uint8_t> program);

// (2 (1 . DECOMPRESSOR) (1 . c)) built in `a`; fails only when the arena is full.
veriz::NodeResult wrap_with_decompressor(veriz::Allocator& a, veriz::NodePtr c);

}  // namespace zarn::consensus
