// The replaced global operator new and delete of the allocation-counting test binaries.
#include "alloc_counter.h"

#include <cstdlib>
#include <new>

#if defined(__GNUC__) && !defined(__clang__)
// The replacement new and delete below pair malloc with free, which GCC cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace zarn::test::alloc_detail {
size_t counting = 0;
Counted counted;
}  // namespace zarn::test::alloc_detail

void* operator new(size_t n) {
  using namespace zarn::test::alloc_detail;
  if (counting) {
    ++counted.calls;
    counted.bytes += n;
    if (n > counted.largest) counted.largest = n;
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
