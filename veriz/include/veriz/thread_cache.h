// Spare buffers kept per thread between calls.
//
// A call that builds an arena, interpreter stacks or hash tables and drops them at its end would
// otherwise hand those pages back to the system and fault fresh, zeroed ones in on the next call.
// Instead a finished call gives its buffers to a slot of its own thread, and the next call on that
// thread takes them back with their pages still mapped. Each slot holds at most one buffer; a
// buffer over kMaxCachedBuffer bytes is never kept, and the buffers kept by one thread total at
// most kMaxCachedPerThread bytes, so one huge call does not pin its memory for the life of the
// thread. Taking empties the slot, so a nested or overlapping user simply gets a new buffer.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace veriz {

inline constexpr size_t kMaxCachedBuffer = size_t(32) << 20;
inline constexpr size_t kMaxCachedPerThread = size_t(64) << 20;

// Bytes of buffers kept by the calling thread's slots.
size_t thread_cached_bytes() noexcept;

namespace thread_cache_detail {
// The calling thread's byte budget: admit counts `bytes` in and says whether they fit; discharge
// counts them out again.
bool admit(size_t bytes) noexcept;
void discharge(size_t bytes) noexcept;
}  // namespace thread_cache_detail

// The slot of buffer kind (B, Key) of the calling thread. B is default-constructible (an empty
// buffer) and movable; callers pass the buffer's capacity in bytes when giving it back.
template <typename B, int Key = 0>
class ThreadCached {
 public:
  // The kept buffer, or an empty B when the slot is empty. Its contents are whatever the last
  // user left; callers clear it.
  static B take() noexcept {
    Slot* s = slot();
    if (s == nullptr || !s->buffer) return B();
    thread_cache_detail::discharge(s->bytes);
    B b = std::move(*s->buffer);
    s->buffer.reset();
    return b;
  }

  // Keeps `b` (capacity `bytes`) if it is allowed to stay; otherwise `b` is left as it was, to be
  // freed by its owner. When the slot is taken, the larger buffer is kept.
  static void give(B& b, size_t bytes) noexcept {
    if (bytes == 0 || bytes > kMaxCachedBuffer) return;
    Slot* s = slot();
    if (s == nullptr) return;
    if (s->buffer) {
      if (s->bytes >= bytes) return;
      thread_cache_detail::discharge(s->bytes);
      s->buffer.reset();
    }
    if (!thread_cache_detail::admit(bytes)) return;
    s->buffer.emplace(std::move(b));
    s->bytes = bytes;
  }

 private:
  struct Slot {
    std::optional<B> buffer;
    size_t bytes = 0;
    ~Slot() {
      if (buffer) thread_cache_detail::discharge(bytes);
      gone = true;
    }
  };
  // Set once the thread's slot is destroyed (at thread exit), so that a buffer released later in
  // the exit sequence is freed by its owner instead of reaching a dead slot.
  static inline thread_local constinit bool gone = false;

  static Slot* slot() noexcept {
    if (gone) return nullptr;
    static thread_local Slot s;
    return &s;
  }
};

// A vector taken from the calling thread's spares (slot Key) and given back, emptied, when it goes:
// for the stacks and tables of a walk, which would otherwise grow from nothing on every call.
template <typename T, int Key>
class SpareVector {
 public:
  SpareVector() noexcept : v_(Spare::take()) { v_.clear(); }
  SpareVector(const SpareVector&) = delete;
  SpareVector& operator=(const SpareVector&) = delete;
  ~SpareVector() {
    v_.clear();
    Spare::give(v_, v_.capacity() * sizeof(T));
  }
  std::vector<T>& operator*() noexcept { return v_; }

 private:
  using Spare = ThreadCached<std::vector<T>, Key>;
  std::vector<T> v_;
};

}  // namespace veriz
