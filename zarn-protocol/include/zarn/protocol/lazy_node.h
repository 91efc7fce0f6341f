// LazyNode: one node of a machine value that stays in the arena of the run that made it.
//
// SharedArena is a reference-counted handle to a run's arena: copies share it, and the arena is
// freed with the last handle. The count is a plain integer, not an atomic one: a handle and its
// copies must never be touched by two threads at once (the Python class takes and gives back every
// count under the interpreter lock).
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "veriz/allocator.h"
#include "veriz/node.h"

namespace zarn {

class SharedArena {
 public:
  SharedArena() noexcept = default;
  // Takes over a run's arena; the new handle holds the only count.
  static SharedArena adopt(veriz::Allocator&& arena);
  SharedArena(const SharedArena& other) noexcept;
  SharedArena(SharedArena&& other) noexcept : holder_(std::exchange(other.holder_, nullptr)) {}
  SharedArena& operator=(SharedArena other) noexcept {
    std::swap(holder_, other.holder_);
    return *this;
  }
  ~SharedArena() { release(); }

  const veriz::Allocator& arena() const noexcept;
  uint64_t use_count() const noexcept;

 private:
  struct Holder;
  // Gives back this handle's count; the last one frees the arena.
  void release() noexcept;
  Holder* holder_ = nullptr;
};

struct LazyNode {
  static constexpr std::string_view zarn_name = "LazyNode";
  SharedArena arena;
  veriz::NodePtr node = veriz::kNil;
};

}  // namespace zarn
