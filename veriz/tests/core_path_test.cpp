// Path lookup into a tree: which node each path selects, and what it costs.
#include <gtest/gtest.h>

#include "core_test_util.h"
#include "veriz/traverse_path.h"

namespace veriz {
namespace {

using core_testing::err;
using core_testing::Expect;
using core_testing::ok;

struct PathCase {
  const char* path;  // the path atom's bytes in hex
  const char* tree;  // serialized
  Expect want;
};

TEST(CorePath, Table) {
  // ((10 . 11) . (12 . 13)) and the list (10 11 12).
  const char* quad = "ffff0a0bff0c0d";
  const char* list = "ff0aff0bff0c80";
  const PathCase cases[] = {
      {"", list, ok(44, "80")},
      {"00", list, ok(48, "80")},
      {"0000", list, ok(52, "80")},
      {"01", list, ok(44, list)},
      {"0001", list, ok(48, list)},
      {"02", list, ok(48, "0a")},
      {"03", list, ok(48, "ff0bff0c80")},
      {"05", list, ok(52, "0b")},
      {"04", quad, ok(52, "0a")},
      {"05", quad, ok(52, "0c")},
      {"06", quad, ok(52, "0b")},
      {"07", quad, ok(52, "0d")},
      {"0f", list, ok(56, "80")},        // rest of rest of rest: ends on the atom nil
      {"1f", list, err("path into atom", "80")},  // one step more
      {"02", "07", err("path into atom", "07")},
      {"0100", "80", err("path into atom", "80")},
      {"000001", "07", ok(52, "07")},
  };
  for (const PathCase& c : cases) {
    Allocator a;
    NodePtr tree = core_testing::parse(a, c.tree);
    core_testing::check_result(a, traverse_path(a, *zarn::hex_decode(c.path), tree), c.want, c.path);
  }
}

TEST(CorePath, TwoBytePathTakesEightFirsts) {
  Allocator a;
  NodePtr x = *a.new_atom(std::vector<uint8_t>{0x42});
  for (int i = 0; i < 8; ++i) x = *a.new_pair(x, kNil);
  EvalResult r = traverse_path(a, std::vector<uint8_t>{0x01, 0x00}, x);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->cost, 76u);
  EXPECT_EQ(core_testing::to_hex(a, r->node), "42");
}

// Bits are taken from the last byte upwards, low bit first: 0x01 0x02 is first, rest, then six
// firsts (the eight bits of 02 from bit 0), and nothing from the marker byte.
TEST(CorePath, BitOrderAcrossBytes) {
  Allocator a;
  NodePtr x = *a.new_atom(std::vector<uint8_t>{0x42});
  for (int i = 0; i < 6; ++i) x = *a.new_pair(x, kNil);  // six firsts down to 42
  x = *a.new_pair(kNil, x);                              // then a rest
  x = *a.new_pair(x, kNil);                              // first step: first
  EvalResult r = traverse_path(a, std::vector<uint8_t>{0x01, 0x02}, x);
  ASSERT_TRUE(r.ok()) << r.error().display();
  EXPECT_EQ(r->cost, 76u);
  EXPECT_EQ(core_testing::to_hex(a, r->node), "42");
}

}  // namespace
}  // namespace veriz
