// The weight-proof segments: sub-slot data entries, the challenge segments of a sub-epoch, and lists
// of segments.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "zarn/protocol/proof_of_space.h"
#include "zarn/protocol/vdf.h"

namespace zarn {

// One entry type serves for several kinds of sub-slot data, with each field optional; which ones
// are set tells the kinds apart. A present signage_point_index of 0 is not the same as an absent
// one. The order in ZARN_RECORD follows the declarations, and changing it would change the
// record's form.
struct SubSlotData {
  OptionBox<ProofOfSpace> proof_of_space;
  OptionBox<VDFProof> cc_signage_point;
  OptionBox<VDFProof> cc_infusion_point;
  OptionBox<VDFProof> icc_infusion_point;
  OptionBox<VDFInfo> cc_sp_vdf_info;
  std::optional<uint8_t> signage_point_index;
  OptionBox<VDFProof> cc_slot_end;
  OptionBox<VDFProof> icc_slot_end;
  OptionBox<VDFInfo> cc_slot_end_info;
  OptionBox<VDFInfo> icc_slot_end_info;
  OptionBox<VDFInfo> cc_ip_vdf_info;
  OptionBox<VDFInfo> icc_ip_vdf_info;
  std::optional<u128> total_iters;
  ZARN_RECORD(SubSlotData, proof_of_space, cc_signage_point, cc_infusion_point, icc_infusion_point, cc_sp_vdf_info,
              signage_point_index, cc_slot_end, icc_slot_end, cc_slot_end_info, icc_slot_end_info, cc_ip_vdf_info,
              icc_ip_vdf_info, total_iters)

  bool is_end_of_slot() const noexcept { return cc_slot_end_info.has_value(); }
  // Tests the proof of space alone. It is independent of is_end_of_slot, so the type itself allows
  // both to be true, or neither.
  bool is_challenge() const noexcept { return proof_of_space.has_value(); }
};

// The rc_slot_end_info belongs to the segment as a whole, not to an entry of sub_slots, and may be
// absent.
struct SubEpochChallengeSegment {
  uint32_t sub_epoch_n = 0;
  std::vector<SubSlotData> sub_slots;
  OptionBox<VDFInfo> rc_slot_end_info;
  ZARN_RECORD(SubEpochChallengeSegment, sub_epoch_n, sub_slots, rc_slot_end_info)
};

struct SubEpochSegments {
  std::vector<SubEpochChallengeSegment> challenge_segments;
  ZARN_RECORD(SubEpochSegments, challenge_segments)
};

}  // namespace zarn
