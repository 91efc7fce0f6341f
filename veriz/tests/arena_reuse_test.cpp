// Buffers kept per thread between arenas, interpreter runs and handle tables: a user of reused
// buffers sees nothing of the previous user, an arena moved away is never reused, and the caps
// hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "veriz/allocator.h"
#include "veriz/handle_table.h"
#include "veriz/run_program.h"
#include "veriz/serde.h"
#include "veriz/thread_cache.h"
#include "zarn/platform/hex.h"

namespace veriz {
namespace {

std::vector<uint8_t> bytes(size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); }

// Fills an arena with atoms of `fill` and pairs of them, so that reused buffers hold old nodes.
void fill_arena(Allocator& a, uint8_t fill, int n) {
  NodePtr list = kNil;
  for (int i = 0; i < n; ++i) list = *a.new_pair(*a.new_atom(bytes(40, fill)), list);
}

TEST(ArenaReuse, AnArenaOnRecycledBuffersStartsEmptyWithItsOwnLimits) {
  const uint8_t* old_heap = nullptr;
  {
    Allocator a;
    RecycleOnExit recycle(a);
    fill_arena(a, 0x5A, 20000);
    old_heap = a.atom(kOne).data();
  }
  {
    Allocator b;
    RecycleOnExit recycle(b);
    EXPECT_EQ(b.atom(kOne).data(), old_heap);  // the recycled heap, taken back
    EXPECT_EQ(b.atom_count(), 2u);
    EXPECT_EQ(b.pair_count(), 0u);
    EXPECT_EQ(b.heap_size(), 1u);
    EXPECT_EQ(zarn::hex_encode(b.atom(kOne)), "01");
    EXPECT_TRUE(b.atom(kNil).empty());
    const NodePtr n = *b.new_atom(bytes(3, 0x01));
    EXPECT_EQ(n, ~NodePtr(2));
    EXPECT_EQ(*b.new_pair(n, kNil), 0);
  }
  // The limits count from the new arena's empty state, not from what the buffers held.
  Allocator c(100, 1, 3);
  EXPECT_TRUE(c.new_atom(bytes(9, 7)).ok());
  EXPECT_EQ(c.new_atom(bytes(1, 7)).error().message, "too many atoms");
  EXPECT_TRUE(c.new_pair(kNil, kNil).ok());
  EXPECT_EQ(c.new_pair(kNil, kNil).error().message, "too many pairs");
  Allocator d(10, 1, 100);
  EXPECT_TRUE(d.new_atom(bytes(9, 7)).ok());
  EXPECT_EQ(d.new_atom(bytes(1, 7)).error().message, "out of memory");
}

// What a LazyNode does with a run's arena: it moves the arena out of the call, whose guard then
// recycles the moved-from husk. Later arenas on the thread must not land in the moved buffers.
TEST(ArenaReuse, AnArenaMovedAwayIsNotRecycled) {
  Allocator kept;
  NodePtr atom = kNil;
  NodePtr pair = kNil;
  {
    Allocator a;
    RecycleOnExit recycle(a);
    atom = *a.new_atom(bytes(1000, 0x5A));
    pair = *a.new_pair(atom, kOne);
    kept = std::move(a);
  }
  for (uint8_t fill : {0x11, 0x22}) {
    Allocator b;
    RecycleOnExit recycle(b);
    fill_arena(b, fill, 50000);
  }
  EXPECT_EQ(kept.atom(atom).size(), 1000u);
  EXPECT_EQ(std::vector<uint8_t>(kept.atom(atom).begin(), kept.atom(atom).end()), bytes(1000, 0x5A));
  const NodeView v = kept.node_view(pair);
  EXPECT_TRUE(v.is_pair());
  EXPECT_EQ(v.first, atom);
  EXPECT_EQ(v.rest, kOne);
  EXPECT_EQ(kept.pair_count(), 1u);
}

TEST(ArenaReuse, BuffersOverTheCapAreFreed) {
  {
    Allocator small;
    RecycleOnExit recycle(small);
  }
  const size_t before = thread_cached_bytes();
  {
    Allocator a;
    RecycleOnExit recycle(a);
    ASSERT_TRUE(a.new_atom(bytes(kMaxCachedBuffer + 1, 0)).ok());
  }
  // The heap grew past the cap and was freed; the small node tables came back.
  EXPECT_LT(thread_cached_bytes(), before);
  EXPECT_LT(thread_cached_bytes(), size_t(4) << 20);
}

TEST(ArenaReuse, OneThreadKeepsAtMostItsBudget) {
  constexpr size_t kEntries = (size_t(30) << 20) / sizeof(uint32_t);  // 30 MiB each, never touched
  const size_t before = thread_cached_bytes();
  {
    HandleTable<101> t1;
    HandleTable<102> t2;
    HandleTable<103> t3;
    t1.ensure(kEntries);
    t2.ensure(kEntries);
    t3.ensure(kEntries);
  }
  EXPECT_LE(thread_cached_bytes(), kMaxCachedPerThread);
  EXPECT_LT(thread_cached_bytes() - before, size_t(3) * (size_t(30) << 20));
  // Free them again for the tests that follow.
  ThreadCached<handle_table_detail::Store, 101>::take();
  ThreadCached<handle_table_detail::Store, 102>::take();
  ThreadCached<handle_table_detail::Store, 103>::take();
  EXPECT_EQ(thread_cached_bytes(), before);
}

TEST(HandleTable, EntriesAreZeroForTheNextTable) {
  std::vector<size_t> written;
  {
    HandleTable<100> t;
    t.ensure(5000);
    for (size_t i = 3; i < 5000; i += 7) {
      t.set(i, static_cast<uint32_t>(i + 1));
      written.push_back(i);
    }
    EXPECT_EQ(t.get(3), 4u);
    EXPECT_EQ(t.count(), written.size());
  }
  HandleTable<100> u;
  EXPECT_GE(u.size(), 5000u);  // the same storage, back from the thread's spares
  EXPECT_EQ(u.count(), 0u);
  for (size_t i : written) EXPECT_EQ(u.get(i), 0u) << i;
}

TEST(HandleTable, GrowingKeepsTheEntriesWritten) {
  HandleTable<100> t;
  t.ensure(1000);
  t.set(10, 1);
  t.set(999, 2);
  t.set(10, 3);  // overwriting counts once
  EXPECT_EQ(t.count(), 2u);
  EXPECT_EQ(t.get(t.size() + 5), 0u);  // past the end reads as unset
  t.ensure(3'000'000);
  EXPECT_GE(t.size(), 3'000'000u);
  EXPECT_EQ(t.get(10), 3u);
  EXPECT_EQ(t.get(999), 2u);
  EXPECT_EQ(t.get(11), 0u);
  t.set(2'999'999, 4);
  EXPECT_EQ(t.get(2'999'999), 4u);
}

// Interpreter stacks are kept between runs: a run after a much deeper one, and the deep one again,
// give exactly what they gave on fresh stacks.
TEST(ArenaReuse, RunsAfterADeepRunAreUnchanged) {
  // (a (i (l 5) (q . (c 9 (a 2 (c 2 (c 13 ()))))) (q . (q . ()))) 1): copies the list by recursion.
  const auto copy = *zarn::hex_decode(
      "ff02ffff03ffff07ff0580ffff01ff04ff09ffff02ff02ffff04ff02ffff04ff0dff8080808080ffff01ff018080ff0180");
  auto run = [&](int n, uint64_t max_cost) {
    Allocator a;
    RecycleOnExit recycle(a);
    const NodePtr fn = *deserialize_node(a, copy);
    NodePtr list = kNil;
    for (int i = 0; i < n; ++i) list = *a.new_pair(*a.new_small_number(i % 300), list);
    const NodePtr env = *a.new_pair(fn, *a.new_pair(list, kNil));
    const NodePtr program = *deserialize_node(a, *zarn::hex_decode("ff02ff02ff0180"));
    EvalResult r = run_program(a, ZarnDialect(0), program, env, max_cost);
    if (!r.ok()) return r.error().display();
    return std::to_string(r->cost) + " " + zarn::hex_encode(*serialize_node(a, r->node));
  };
  const std::string small = run(5, 0);
  const std::string limited = run(50, 20000);
  const std::string deep = run(30000, 0);
  EXPECT_NE(limited.find("cost exceeded"), std::string::npos);
  EXPECT_EQ(run(5, 0), small);
  EXPECT_EQ(run(50, 20000), limited);
  EXPECT_EQ(run(30000, 0), deep);
  EXPECT_EQ(run(5, 0), small);
}

}  // namespace
}  // namespace veriz
