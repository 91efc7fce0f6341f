// Building blocks of the chain and block record tests: recognisable hashes and VDF infos.
#pragma once

#include <cstdint>

#include "zarn/protocol/vdf.h"

namespace zarn::test {

// 32 copies of b.
inline Bytes32 filled(uint8_t b) {
  Bytes32 x;
  for (size_t i = 0; i < 32; ++i) x[i] = b;
  return x;
}

// A VDF info whose every field derives from b.
inline VDFInfo vdf(uint8_t b) {
  VDFInfo v;
  v.challenge = filled(b);
  v.number_of_iterations = 1000u + b;
  for (size_t i = 0; i < 100; ++i) v.output.data[i] = uint8_t(b + i);
  return v;
}

}  // namespace zarn::test
