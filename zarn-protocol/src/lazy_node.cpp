/*
 * Shares one arena among handles through a counted holder, freed when the last handle lets go.
 */
#include "zarn/protocol/lazy_node.h"

namespace zarn {

struct SharedArena::Holder {
  veriz::Allocator arena;
  uint64_t count;
};

SharedArena SharedArena::adopt(veriz::Allocator&& arena) {
  SharedArena s;
  s.holder_ = new Holder{std::move(arena), 1};
  return s;
}

// The count is a plain integer, so handles to one holder must not be copied or released
// concurrently.
SharedArena::SharedArena(const SharedArena& other) noexcept : holder_(other.holder_) {
  if (holder_) ++holder_->count;
}

void SharedArena::release() noexcept {
  if (holder_ && --holder_->count == 0) delete holder_;
  holder_ = nullptr;
}

// Needs a non-empty handle, whereas use_count accepts an empty one and gives 0.
const veriz::Allocator& SharedArena::arena() const noexcept { return holder_->arena; }
uint64_t SharedArena::use_count() const noexcept { return holder_ ? holder_->count : 0; }

}  // namespace zarn
