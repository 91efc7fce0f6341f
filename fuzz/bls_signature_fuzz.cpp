// Fuzzes signature decoding (checked and unchecked). Invariants as for public keys: accepted
// encodings are canonical, the checked decoder accepts a subset of valid points, and the two agree
// on the error up to the subgroup step.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "zarn/bls/signature.h"

using zarn::bls::Signature;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < Signature::kSize) return 0;
  std::span<const uint8_t, 96> in(data, 96);
  auto checked = Signature::from_bytes(in);
  auto unchecked = Signature::from_bytes_unchecked(in);
  if (checked.ok()) {
    if (!unchecked.ok() || !checked->is_valid() || !(*checked == *unchecked)) std::abort();
    auto out = checked->to_bytes();
    for (size_t i = 0; i < 96; ++i) {
      if (out[i] != data[i]) std::abort();
    }
    // The sum of a group point with itself stays in the group.
    Signature doubled = *checked + *checked;
    if (!doubled.is_valid()) std::abort();
  } else if (unchecked.ok()) {
    if (unchecked->is_valid() || checked.error().code != zarn::bls::BlstStatus::PointNotOnCurve) std::abort();
  } else if (!(checked.error() == unchecked.error())) {
    std::abort();
  }
  return 0;
}
