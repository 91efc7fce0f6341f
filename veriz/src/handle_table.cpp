/*
 * Grows a zero-filled table of 32-bit cells by at least doubling it, copying just the cells listed
 * in `written`; the others stay zero.
 */
#include "veriz/handle_table.h"

#include "veriz/allocator.h"

namespace veriz::handle_table_detail {

void Store::grow(size_t n) {
  size_t next = size < 1024 ? 1024 : size * 2;
  if (next < n) next = n;
  auto* fresh = static_cast<uint32_t*>(std::calloc(next, sizeof(uint32_t)));
  if (fresh == nullptr) fatal("out of memory for a handle table");
  for (uint32_t i : written) fresh[i] = cells[i];
  std::free(cells);
  cells = fresh;
  size = next;
}

}  // namespace veriz::handle_table_detail
