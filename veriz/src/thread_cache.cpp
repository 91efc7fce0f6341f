#include "veriz/thread_cache.h"

namespace veriz {

namespace {
// Bytes held by the calling thread's slots. Trivially destructible, so it stays usable while the
// thread's slots are destroyed at its exit.
thread_local constinit size_t held = 0;
}  // namespace

size_t thread_cached_bytes() noexcept { return held; }

namespace thread_cache_detail {

bool admit(size_t bytes) noexcept {
  if (bytes > kMaxCachedPerThread - held) return false;
  held += bytes;
  return true;
}

void discharge(size_t bytes) noexcept { held -= bytes; }

}  // namespace thread_cache_detail
}  // namespace veriz
