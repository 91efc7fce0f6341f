/*
 * Instantiates the two SipHash variants the header declares extern, and wraps one in a one-shot
 * call.
 */
#include "zarn/platform/siphash.h"

namespace zarn {

template class SipHasher<1, 3>;
template class SipHasher<2, 4>;

uint64_t siphash13(uint64_t k0, uint64_t k1, std::span<const uint8_t> data) noexcept {
  SipHasher13 h(k0, k1);
  h.write(data);
  return h.finish();
}

}  // namespace zarn
