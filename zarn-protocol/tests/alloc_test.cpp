// Huge declared counts: a count of 0xFFFFFFFF with little or
// nothing after it fails with "unexpected end of buffer" and allocates nothing proportional to the
// count. This binary replaces the global operator new to measure what each parse allocates.
#include <gtest/gtest.h>

#include <new>
#include <optional>

#include "alloc_counter.h"
#include "example_records.h"

namespace zarn::example {
namespace {

struct Allocated {
  size_t bytes, largest;
};

template <typename T>
Allocated parse_and_measure(const std::vector<uint8_t>& input, StreamableError::Kind want) {
  std::optional<ParseResult<T>> r;
  const test::Counted c = test::count_allocations([&] { r.emplace(from_bytes<T>(input)); });
  EXPECT_FALSE(r->ok());
  if (!r->ok()) {
    EXPECT_EQ(r->error(), want);
  }
  return {c.bytes, c.largest};
}

std::vector<uint8_t> ff_count() { return {0xff, 0xff, 0xff, 0xff}; }

TEST(HugeCounts, ListOfRecordsWithNothingAfter) {
  auto a = parse_and_measure<std::vector<TestCoin>>(ff_count(), StreamableError::Kind::UnexpectedEndOfBuffer);
  EXPECT_EQ(a.bytes, 0u);
}

TEST(HugeCounts, ListWithOneElementPresent) {
  std::vector<uint8_t> in(32, 0);  // CoinList header
  auto ff = ff_count();
  in.insert(in.end(), ff.begin(), ff.end());
  in.resize(in.size() + 72, 7);  // one coin, then the input ends
  auto a = parse_and_measure<CoinList>(in, StreamableError::Kind::UnexpectedEndOfBuffer);
  EXPECT_LE(a.largest, 4 * sizeof(TestCoin));
  EXPECT_LE(a.bytes, 16 * sizeof(TestCoin));
}

TEST(HugeCounts, NestedListsAndKitchen) {
  std::vector<uint8_t> nested = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  auto a = parse_and_measure<std::vector<std::vector<uint32_t>>>(nested, StreamableError::Kind::UnexpectedEndOfBuffer);
  EXPECT_LE(a.bytes, 1024u);
  auto b = parse_and_measure<std::vector<std::tuple<uint16_t, std::string>>>(
      {0xff, 0xff, 0xff, 0xff, 0x00, 0x01, 0xff, 0xff, 0xff, 0xff}, StreamableError::Kind::UnexpectedEndOfBuffer);
  EXPECT_LE(b.bytes, 1024u);
}

TEST(HugeCounts, ByteStringsAndStrings) {
  auto a = parse_and_measure<Bytes>(ff_count(), StreamableError::Kind::UnexpectedEndOfBuffer);
  EXPECT_EQ(a.bytes, 0u);
  auto b = parse_and_measure<std::string>({0xff, 0xff, 0xff, 0xff, 'a'}, StreamableError::Kind::UnexpectedEndOfBuffer);
  EXPECT_EQ(b.bytes, 0u);
}

TEST(HugeCounts, ManyTinyElementsGrowWithInputOnly) {
  // 0xFFFFFFFF u8 elements declared, 4096 present: storage stays proportional to the 4096.
  std::vector<uint8_t> in = ff_count();
  in.resize(4 + 4096, 1);
  auto a = parse_and_measure<std::vector<uint8_t>>(in, StreamableError::Kind::UnexpectedEndOfBuffer);
  EXPECT_LE(a.largest, 8192u);
}

// The counter sees every form of new: an over-aligned or nothrow allocation that slipped past it
// would make the byte counts above read low.
template <typename T>
T* escaped(T* p) {
  // Hides the pointer from the optimizer, which may otherwise drop a new and delete pair.
  asm volatile("" : : "g"(p) : "memory");
  return p;
}

TEST(AllocCounter, CountsAlignedAndNothrowForms) {
  struct alignas(64) Wide {
    uint8_t b[64];
  };
  const test::Counted c = test::count_allocations([] {
    delete escaped(new int(1));
    delete escaped(new (std::nothrow) int(2));
    delete[] escaped(new (std::nothrow) uint8_t[3]);
    delete escaped(new Wide());
    delete[] escaped(new Wide[2]);
    delete escaped(new (std::nothrow) Wide());
  });
  EXPECT_EQ(c.calls, 6u);
  EXPECT_GE(c.bytes, sizeof(int) * 2 + 3 + 64 * 4);
  EXPECT_GE(c.largest, 128u);
}

}  // namespace
}  // namespace zarn::example
