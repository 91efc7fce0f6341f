// Counting what a piece of code allocates. A test binary that links alloc_counter.cpp has the
// global operator new replaced by one that counts while count_allocations runs its function
// (single-threaded tests only: the counters are plain).
#pragma once

#include <cstddef>
#include <utility>

namespace zarn::test {

struct Counted {
  size_t calls = 0;    // operator new calls
  size_t bytes = 0;    // bytes asked for in all
  size_t largest = 0;  // the largest single request
};

namespace alloc_detail {
extern size_t counting;
extern Counted counted;
}  // namespace alloc_detail

template <typename F>
Counted count_allocations(F&& f) {
  alloc_detail::counted = Counted{};
  ++alloc_detail::counting;
  std::forward<F>(f)();
  --alloc_detail::counting;
  return alloc_detail::counted;
}

}  // namespace zarn::test
