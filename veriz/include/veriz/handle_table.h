// HandleTable: a nonzero 32-bit value per node index (a pair's index, or an atom's ~handle), for
// walks that must remember the nodes they have met.
//
// Reading or writing an entry touches only that entry, so a walk over a few nodes of a huge arena
// costs those few nodes, not the arena: the storage is zero at rest. New storage comes from
// calloc (whose fresh pages the system maps in only when touched), and the entries written are
// set back to zero when the table is dropped, before its storage goes to the thread's spares
// (slot Key) for the next table. Growing copies only the entries written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "veriz/thread_cache.h"

namespace veriz {

namespace handle_table_detail {

struct Store {
  uint32_t* cells = nullptr;  // `size` entries, zero except those listed in `written`
  size_t size = 0;
  std::vector<uint32_t> written;

  Store() noexcept = default;
  Store(Store&& o) noexcept
      : cells(std::exchange(o.cells, nullptr)), size(std::exchange(o.size, 0)), written(std::move(o.written)) {}
  Store& operator=(Store&& o) noexcept {
    std::swap(cells, o.cells);
    std::swap(size, o.size);
    written.swap(o.written);
    return *this;
  }
  ~Store() { std::free(cells); }

  size_t bytes() const noexcept { return size * sizeof(uint32_t) + written.capacity() * sizeof(uint32_t); }
  // Makes indexes below n addressable (at least doubling), keeping the entries written.
  void grow(size_t n);
  // Sets every written entry back to zero.
  void clear() noexcept {
    for (uint32_t i : written) cells[i] = 0;
    written.clear();
  }
};

}  // namespace handle_table_detail

template <int Key>
class HandleTable {
  using Spare = ThreadCached<handle_table_detail::Store, Key>;

 public:
  HandleTable() noexcept : store_(Spare::take()) {}
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;
  ~HandleTable() {
    if (store_.bytes() > kMaxCachedBuffer) return;  // freed, not kept: no need to clear
    store_.clear();
    Spare::give(store_, store_.bytes());
  }

  // Makes every index below n addressable.
  void ensure(size_t n) {
    if (n > store_.size) store_.grow(n);
  }
  size_t size() const noexcept { return store_.size; }
  // The entry at i, or 0 when nothing was set there (also for i >= size()).
  uint32_t get(size_t i) const noexcept { return i < store_.size ? store_.cells[i] : 0; }
  // Sets the entry at i (below size()) to v, which is not 0.
  void set(size_t i, uint32_t v) {
    uint32_t& cell = store_.cells[i];
    if (cell == 0) store_.written.push_back(static_cast<uint32_t>(i));
    cell = v;
  }
  // How many entries are set.
  size_t count() const noexcept { return store_.written.size(); }

 private:
  handle_table_detail::Store store_;
};

}  // namespace veriz
