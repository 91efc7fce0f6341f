// The replaced global operator new and delete of the allocation-counting test binaries. Every
// form of new is replaced, so an allocation counts whichever form (plain, array, aligned,
// nothrow) the code under test reaches.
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

namespace {
void note(size_t n) {
  if (counting) {
    ++counted.calls;
    counted.bytes += n;
    if (n > counted.largest) counted.largest = n;
  }
}

void* allocate(size_t n) noexcept {
  note(n);
  return std::malloc(n ? n : 1);
}

// aligned_alloc wants a size that is a multiple of the alignment.
void* allocate_aligned(size_t n, std::align_val_t al) noexcept {
  note(n);
  const size_t a = size_t(al);
  const size_t rounded = n == 0 ? a : (n + a - 1) / a * a;
  return rounded < n ? nullptr : std::aligned_alloc(a, rounded);
}
}  // namespace
}  // namespace zarn::test::alloc_detail

using zarn::test::alloc_detail::allocate;
using zarn::test::alloc_detail::allocate_aligned;

void* operator new(size_t n) {
  if (void* p = allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new(size_t n, std::align_val_t al) {
  if (void* p = allocate_aligned(n, al)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n, std::align_val_t al) { return operator new(n, al); }
void* operator new(size_t n, std::align_val_t al, const std::nothrow_t&) noexcept { return allocate_aligned(n, al); }
void* operator new[](size_t n, std::align_val_t al, const std::nothrow_t&) noexcept {
  return allocate_aligned(n, al);
}

// malloc and aligned_alloc memory are both released with free, so every delete is one call.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
