// VDFInfo (a VDF's challenge, iteration count and output) and VDFProof (its witness).
#pragma once

#include <cstdint>

#include "zarn/protocol/bytes.h"
#include "zarn/protocol/classgroup.h"

namespace zarn {

struct VDFInfo {
  Bytes32 challenge;
  uint64_t number_of_iterations = 0;
  ClassgroupElement output;
  ZARN_RECORD(VDFInfo, challenge, number_of_iterations, output)
};

struct VDFProof {
  uint8_t witness_type = 0;
  Bytes witness;
  bool normalized_to_identity = false;
  ZARN_RECORD(VDFProof, witness_type, witness, normalized_to_identity)
};

}  // namespace zarn
