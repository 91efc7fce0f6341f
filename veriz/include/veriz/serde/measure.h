// The serialized-length scan with a chosen scan for runs of pairs and one-byte atoms, so that
// each one this processor can run is checked against the others.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "veriz/serde.h"

namespace veriz::detail {

// How runs of pairs and one-byte atoms are read: byte by byte, or many bytes at a time with SSE2
// or AVX2.
enum class PairRunScan : uint8_t { ByteWise, Sse2, Avx2 };

// The scans this processor runs, slowest first; measure_serialized_length uses the last.
std::vector<PairRunScan> pair_run_scans();

IoResult<uint64_t> measure_serialized_length(std::span<const uint8_t> bytes, PairRunScan scan);

}  // namespace veriz::detail
