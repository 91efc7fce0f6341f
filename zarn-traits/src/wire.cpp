/*
 * Detects at load time whether write_bytes may take the wide copies.
 */
#include "zarn/traits/traits.h"

namespace zarn::wire::detail {

#if defined(ZARN_WIRE_WIDE_COPIES)
bool wide_copies_supported() noexcept {
  __builtin_cpu_init();
  // All three are required, since write_bytes_wide is compiled for them together.
  return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi2");
}

std::atomic<bool> g_wide_copies{wide_copies_supported()};
#endif

}  // namespace zarn::wire::detail
