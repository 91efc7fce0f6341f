/*
 * Checks that a serialized program is delimited by scanning its own structure, since it carries no
 * length prefix. The same scan lets a coin spend place two programs back to back and split them
 * again on parsing. A last test covers the shared arena, which must outlive the handle that
 * adopted it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "zarn/platform/hex.h"
#include "zarn/protocol/coin_spend.h"
#include "zarn/protocol/lazy_node.h"

namespace zarn {
namespace {

using Kind = StreamableError::Kind;

std::vector<uint8_t> hex(const char* s) { return *hex_decode(s); }

TEST(ProgramTest, ParseTakesExactlyOneSerialization) {
  const struct {
    const char* input;
    uint32_t used;  // 0: the parse fails with UnexpectedEndOfBuffer
  } cases[] = {
      {"80", 1}, {"ff0180", 3}, {"ff0180" "01", 3}, {"ff01fe02", 4}, {"82abcd", 3},
      {"", 0},   {"ff01", 0},   {"82ab", 0},        {"fe", 0},
  };
  for (const auto& c : cases) {
    const auto bytes = hex(c.input);
    auto r = parse_prefix<Program>(bytes);
    if (c.used == 0) {
      ASSERT_FALSE(r.ok()) << c.input;
      EXPECT_EQ(r.error(), Kind::UnexpectedEndOfBuffer) << c.input;
    } else {
      ASSERT_TRUE(r.ok()) << c.input;
      EXPECT_EQ(r->second, c.used) << c.input;
      EXPECT_EQ(r->first.bytes.size(), c.used) << c.input;
    }
  }
}

TEST(ProgramTest, JsonBytesMustHoldOneProgram) {
  EXPECT_TRUE(program_from_bytes_exact(hex("80")).ok());
  // 01 is a whole program, so the leftover 80 is the error; input that ends too early reports a
  // different kind.
  EXPECT_EQ(program_from_bytes_exact(hex("0180")).error(), Kind::InvalidKespSerialization);
  EXPECT_EQ(program_from_bytes_exact(hex("ff01")).error(), Kind::UnexpectedEndOfBuffer);
  EXPECT_EQ(program_from_bytes_exact({}).error(), Kind::UnexpectedEndOfBuffer);
}

TEST(ProgramTest, CoinSpendSplitsItsProgramsByScanning) {
  CoinSpend s;
  s.coin.amount = 1000;
  s.puzzle_reveal = Program{Bytes(hex("ff0180"))};
  s.solution = Program{Bytes(hex("80"))};
  auto wire = to_bytes(s);
  ASSERT_TRUE(wire.ok());
  // The coin takes 72 bytes, the programs 3 and 1.
  EXPECT_EQ(wire->size(), 72u + 4u);
  auto back = from_bytes<CoinSpend>(*wire);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, s);
  EXPECT_EQ(to_text(s.solution), "Program(80)");
}

TEST(LazyNodeTest, TheArenaLivesAsLongAsAnyHandle) {
  veriz::Allocator a;
  SharedArena first = SharedArena::adopt(std::move(a));
  EXPECT_EQ(first.use_count(), 1u);
  {
    SharedArena second = first;
    SharedArena third = second;
    EXPECT_EQ(first.use_count(), 3u);
    // Assigning an empty handle releases one of three references, so two remain and the arena
    // stays readable.
    first = SharedArena();  // drop the first handle; the others keep the arena
    EXPECT_EQ(second.use_count(), 2u);
    EXPECT_TRUE(second.arena().node_view(veriz::kNil).is_atom());
  }
}

}  // namespace
}  // namespace zarn
