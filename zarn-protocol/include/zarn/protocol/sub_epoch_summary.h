// SubEpochSummary: the summary of one sub-epoch, linked to the previous one by hash.
#pragma once

#include <cstdint>
#include <optional>

#include "zarn/protocol/bytes.h"

namespace zarn {

struct SubEpochSummary {
  Bytes32 prev_subepoch_summary_hash;
  Bytes32 reward_chain_hash;
  uint8_t num_blocks_overflow = 0;
  std::optional<uint64_t> new_difficulty;
  std::optional<uint64_t> new_sub_slot_iters;
  ZARN_RECORD(SubEpochSummary, prev_subepoch_summary_hash, reward_chain_hash, num_blocks_overflow, new_difficulty,
              new_sub_slot_iters)
};

}  // namespace zarn
