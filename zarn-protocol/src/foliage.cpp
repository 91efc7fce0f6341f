/*
 * Hashes a Foliage by feeding its streamed fields into one SHA-256 digest.
 */
#include "zarn/protocol/foliage.h"

namespace zarn {

Bytes32 Foliage::compute_hash() const noexcept {
  Sha256 d;
  Streamable<Foliage>::update_digest(*this, d);
  Bytes32 out;
  d.finalize(out.data());
  return out;
}

}  // namespace zarn
