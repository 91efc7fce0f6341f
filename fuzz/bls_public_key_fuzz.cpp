// Fuzzes public-key decoding (checked and unchecked) and the JSON hex reader. Invariants: every
// accepted encoding is canonical; the checked decoder accepts only what the unchecked one accepts,
// and only valid points; both agree on the error up to the subgroup step.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "zarn/bls/public_key.h"
#include "zarn/bls/text_forms.h"

using zarn::bls::PublicKey;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= PublicKey::kSize) {
    std::span<const uint8_t, 48> in(data, 48);
    auto checked = PublicKey::from_bytes(in);
    auto unchecked = PublicKey::from_bytes_unchecked(in);
    if (checked.ok()) {
      if (!unchecked.ok() || !checked->is_valid() || !(*checked == *unchecked)) std::abort();
      auto out = checked->to_bytes();
      for (size_t i = 0; i < 48; ++i) {
        if (out[i] != data[i]) std::abort();
      }
    } else if (unchecked.ok()) {
      // Only the subgroup step separates the two decoders.
      if (unchecked->is_valid() || checked.error().code != zarn::bls::BlstStatus::PointNotOnCurve) std::abort();
    } else if (!(checked.error() == unchecked.error())) {
      std::abort();
    }
  }
  uint8_t key[48];
  auto text =
      zarn::bls::decode_bls_hex_text(std::string_view(reinterpret_cast<const char*>(data), size), key, "PublicKey");
  if (text.ok()) (void)PublicKey::from_bytes(key);
  return 0;
}
