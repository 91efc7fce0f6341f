// PoolTarget: where a block's pool reward goes, and up to which height that holds.
#pragma once

#include <cstdint>

#include "zarn/protocol/bytes.h"

namespace zarn {

struct PoolTarget {
  Bytes32 puzzle_hash;
  uint32_t max_height = 0;
  ZARN_RECORD(PoolTarget, puzzle_hash, max_height)
};

}  // namespace zarn
