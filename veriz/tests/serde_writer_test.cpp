#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "serde_test_util.h"
#include "veriz/serde.h"
#include "veriz/serde/object_cache.h"
#include "veriz/serde/read_cache_lookup.h"
#include "veriz/serde/tree_hash_primitives.h"
#include "veriz/serde/write_atom.h"

namespace veriz {
namespace {

using testing::hex;
using testing::unhex;

std::string plain_hex(const Allocator& a, NodePtr n) { return hex(*serialize_node(a, n)); }
std::string backrefs_hex(const Allocator& a, NodePtr n) { return hex(*serialize_node_backrefs(a, n)); }

NodePtr atom(Allocator& a, std::string_view h) { return *a.new_atom(unhex(h)); }

TEST(SerdeWriters, PlainVectors) {
  Allocator a;
  EXPECT_EQ(plain_hex(a, kNil), "80");
  EXPECT_EQ(plain_hex(a, kOne), "01");
  EXPECT_EQ(plain_hex(a, atom(a, "80")), "8180");
  EXPECT_EQ(plain_hex(a, atom(a, "7f")), "7f");
  EXPECT_EQ(plain_hex(a, *a.new_pair(kOne, kNil)), "ff0180");
  std::vector<uint8_t> b64(64, 0x11);
  EXPECT_EQ(plain_hex(a, *a.new_atom(b64)), "c040" + hex(b64));
}

TEST(SerdeWriters, PrefixBoundaries) {
  struct Case {
    uint64_t length;
    const char* prefix;
  };
  const Case cases[] = {
      {1, "81"},          {0x3F, "bf"},           {0x40, "c040"},          {0x1FFF, "dfff"},
      {0x2000, "e02000"}, {0xFFFFF, "efffff"},    {0x100000, "f0100000"},  {0x7FFFFFF, "f7ffffff"},
      {0x8000000, "f808000000"},                  {0x3FFFFFFFF, "fbffffffff"},
  };
  for (const Case& c : cases) {
    uint8_t out[5];
    size_t n = encode_atom_prefix(c.length, out);
    EXPECT_EQ(hex(std::span<const uint8_t>(out, n)), c.prefix) << c.length;
  }
  // Written, measured and read back at the boundaries that fit in a test.
  for (size_t len : {0x3F, 0x40, 0x1FFF, 0x2000, 0xFFFFF, 0x100000}) {
    Allocator a;
    std::vector<uint8_t> body(len, 0xA5);
    NodePtr n = *a.new_atom(body);
    auto out = *serialize_node(a, n);
    EXPECT_EQ(out.size(), serialized_atom_length(body)) << len;
    EXPECT_EQ(*measure_serialized_length(out), out.size()) << len;
    NodePtr back = *deserialize_node(a, out);
    EXPECT_TRUE(std::ranges::equal(a.atom(back), body)) << len;
  }
}

TEST(SerdeWriters, PlainBudgetIsTwoMillionBytes) {
  // A 1,999,996-byte atom takes a 4-byte prefix: exactly 2,000,000 bytes.
  Allocator a;
  NodePtr fits = *a.new_atom(std::vector<uint8_t>(1'999'996, 0x42));
  EXPECT_EQ(serialize_node(a, fits)->size(), 2'000'000u);
  NodePtr over = *a.new_atom(std::vector<uint8_t>(1'999'997, 0x42));
  auto r = serialize_node(a, over);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind, IoErrorKind::OutOfMemory);
  EXPECT_EQ(r.error().display(), "out of memory");

  // The same limit reached through pair markers and a closing nil.
  NodePtr list = *a.new_pair(*a.new_atom(std::vector<uint8_t>(1'999'994, 0x42)), kNil);
  EXPECT_EQ(serialize_node(a, list)->size(), 2'000'000u);
  NodePtr longer = *a.new_pair(kNil, list);
  EXPECT_EQ(serialize_node(a, longer).error(), IoError::out_of_memory());
  // The back-reference writer has no budget.
  EXPECT_TRUE(serialize_node_backrefs(a, over).ok());
}

TEST(SerdeWriters, SharedNodesAreExpandedByThePlainWriter) {
  Allocator a;
  NodePtr abc = atom(a, "616263");
  NodePtr p = *a.new_pair(abc, abc);
  EXPECT_EQ(plain_hex(a, p), "ff836162638361626" "3");
}

TEST(SerdeWriters, BackReferenceVectors) {
  Allocator a;
  NodePtr abc = atom(a, "616263");
  EXPECT_EQ(backrefs_hex(a, *a.new_pair(abc, abc)), "ff83616263fe02");
  // Two equal atoms in separate nodes are found just the same.
  EXPECT_EQ(backrefs_hex(a, *a.new_pair(abc, atom(a, "616263"))), "ff83616263fe02");
  NodePtr five = atom(a, "05");
  EXPECT_EQ(plain_hex(a, *a.new_pair(five, *a.new_pair(five, kNil))), "ff05ff0580");
  EXPECT_EQ(backrefs_hex(a, *a.new_pair(five, *a.new_pair(five, kNil))), "ff05fe01");
  EXPECT_EQ(backrefs_hex(a, *a.new_pair(kNil, *a.new_pair(kNil, kNil))), "ff80fe01");
  // Values of fewer than 3 serialized bytes are never referenced.
  NodePtr x80 = atom(a, "80");
  EXPECT_EQ(backrefs_hex(a, *a.new_pair(x80, x80)), "ff81808180");
  EXPECT_EQ(backrefs_hex(a, *a.new_pair(five, five)), "ff0505");
}

TEST(SerdeWriters, BackReferenceOutputReadsBackShared) {
  Allocator a;
  NodePtr abc = atom(a, "616263");
  auto out = *serialize_node_backrefs(a, *a.new_pair(abc, abc));
  Allocator b;
  NodePtr p = *deserialize_node_backrefs(b, out);
  EXPECT_EQ(b.node_view(p).first, b.node_view(p).rest);
}

TEST(SerdeReadCacheLookup, PathsFollowTheReaderStack) {
  const zarn::Digest32 h = tree_hash_atom(unhex("616263"));
  const zarn::Digest32 g = tree_hash_atom(unhex("6465"));
  {
    ReadCacheLookup lookup;
    EXPECT_EQ(hex(*lookup.find_shortest_path(kNilTreeHash, 3)), "01");
    EXPECT_FALSE(lookup.find_shortest_path(h, 100));
    EXPECT_FALSE(lookup.find_shortest_path(kNilTreeHash, 2));
  }
  {
    ReadCacheLookup lookup;
    lookup.push(h);
    EXPECT_EQ(hex(*lookup.find_shortest_path(h, 4)), "02");
    lookup.push(g);
    EXPECT_EQ(hex(*lookup.find_shortest_path(h, 4)), "05");
    lookup.pop_two_and_cons();
    EXPECT_EQ(hex(*lookup.find_shortest_path(h, 4)), "04");
    EXPECT_EQ(hex(*lookup.find_shortest_path(tree_hash_pair(h, g), 4)), "02");
    EXPECT_EQ(lookup.pop(), tree_hash_pair(h, g));
    EXPECT_FALSE(lookup.find_shortest_path(h, 100));
  }
}

TEST(SerdeReadCacheLookup, SearchIsBoundedBySerializedLength) {
  // Each value pushed after h puts it one rest deeper.
  const zarn::Digest32 h = tree_hash_atom(unhex("616263"));
  ReadCacheLookup lookup;
  lookup.push(h);
  for (int i = 0; i < 6; ++i) lookup.push(tree_hash_atom(std::vector<uint8_t>{uint8_t(0x10 + i)}));
  // Six rests and a first: 7 steps, the most a 3-byte value allows.
  EXPECT_EQ(hex(*lookup.find_shortest_path(h, 3)), "bf");
  lookup.push(tree_hash_atom(unhex("20")));
  EXPECT_FALSE(lookup.find_shortest_path(h, 3));
  EXPECT_EQ(hex(*lookup.find_shortest_path(h, 4)), "017f");
}

TEST(SerdeReadCacheLookup, FirstLinkMetWins) {
  // The stack holds one value ((g . h) . (h . g)). h is reached first through (g . h), so the
  // search goes root, first, first, rest (atom 0c); the route through (h . g), whose atom 0a
  // would be smaller, meets the outer pair already entered and is not followed.
  const zarn::Digest32 h = tree_hash_atom(unhex("616263"));
  const zarn::Digest32 g = tree_hash_atom(unhex("6465"));
  ReadCacheLookup lookup;
  lookup.push(g);
  lookup.push(h);
  lookup.pop_two_and_cons();
  lookup.push(h);
  lookup.push(g);
  lookup.pop_two_and_cons();
  lookup.pop_two_and_cons();
  EXPECT_EQ(hex(*lookup.find_shortest_path(h, 100)), "0c");

  // The writer makes the same choice for (((g . h) . (h . g)) . h), after referencing the h and
  // g of (h . g) from the stack [(g . h)] and [(g . h), h].
  Allocator a;
  NodePtr ga = *a.new_atom(unhex("6465"));
  NodePtr ha = *a.new_atom(unhex("616263"));
  NodePtr tree = *a.new_pair(*a.new_pair(*a.new_pair(ga, ha), *a.new_pair(ha, ga)), ha);
  EXPECT_EQ(backrefs_hex(a, tree), "ffffff82646583616263" "ff" "fe06" "fe09" "fe0c");
}

// Trees with many repeats, their plain form and the exact back-reference form, including a path
// atom of one byte above 0x7F (fe 81 e5).
TEST(SerdeWriters, BackReferenceExactBytes) {
  struct Case {
    const char* plain;
    const char* backrefs;
  };
  const Case cases[] = {
      {"ffffffff820000ff8080ffff83000200ff820302ffff8080ffff808001ffff820000ffff8080ff8080ff820302ffff8080ffff"
       "808001ff820302ffff0101ff0101ffff8080ffff808001",
       "ffffffff820000ff8080ffff83000200ff820302fffe1bfffe0201fffffe09fffe1bfe02fe0dfffe2affff0101fe02fe74"},
      {"ffffffffffff80ff0101ff0101ff80ff0101ff80ff0101ff01ff0101ffffffff80ff0101ff0101ff80ff0101ffffff0101ff0101"
       "ffff80ff0101ff0101",
       "ffffffffffff80ff0101fe06fe04fe06ff01fe1dfffe08fffffe0efe02fe09"},
      {"ffffffff0101ffff010180ffffffff0101ff00ffff01ff0101ffff010180ffff0101ffff01018085ffff800202ffffff0101ffff"
       "ff01ff0101ffff010180ffff01ff01010101",
       "ffffffff0101fe01fffffffe04ff00ffff01fe0bfe37fe0585ffff800202fffffe08fffe81e5fffe040101"},
      {"ffff01ff8001ffffffffff800101ff8001ffffff80ff8001ff01ffff800180ff80ff8001ffffff80ff8001ff01ffff800180ffff"
       "800180",
       "ffff01ff8001fffffffffe0601fe04ffffff80fe0dff01fffe0d80fe04fffe0afe0e"},
  };
  for (const Case& c : cases) {
    Allocator a;
    NodePtr n = *deserialize_node(a, unhex(c.plain));
    EXPECT_EQ(backrefs_hex(a, n), c.backrefs);
    Allocator b;
    EXPECT_EQ(plain_hex(b, *deserialize_node_backrefs(b, unhex(c.backrefs))), c.plain);
  }
}

TEST(SerdeObjectCache, ComputesSharedNodesOnce) {
  Allocator a;
  NodePtr n = kNil;
  for (int i = 0; i < 70; ++i) n = *a.new_pair(n, n);  // 2^70 paths, 70 pairs
  SerializedLengthCache lengths = make_serialized_length_cache();
  EXPECT_EQ(lengths.get_or_compute(a, n), UINT64_MAX);  // saturated
  TreeHashCache hashes = make_tree_hash_cache();
  zarn::Digest32 expect = kNilTreeHash;
  for (int i = 0; i < 70; ++i) expect = tree_hash_pair(expect, expect);
  EXPECT_EQ(hashes.get_or_compute(a, n), expect);
}

// Both forms round-trip random shared trees: the plain form of what is read back is the plain
// form of the original, so the tree hash is kept too.
TEST(SerdeWriters, RandomTreesRoundTrip) {
  std::mt19937 rng(20261221);
  for (int iter = 0; iter < 300; ++iter) {
    Allocator a;
    NodePtr root = testing::random_tree(a, rng, 1 + iter % 60);
    auto plain = serialize_node(a, root);
    if (!plain.ok()) continue;  // heavily shared trees can expand past the budget
    auto br = *serialize_node_backrefs(a, root);
    SCOPED_TRACE(hex(br));
    EXPECT_LE(br.size(), plain->size());
    EXPECT_EQ(*measure_serialized_length(*plain), plain->size());
    EXPECT_EQ(*measure_serialized_length(br), br.size());

    Allocator b;
    NodePtr from_plain = *deserialize_node(b, *plain);
    EXPECT_EQ(*serialize_node(b, from_plain), *plain);
    NodePtr from_br = *deserialize_node_backrefs(b, br);
    EXPECT_EQ(*serialize_node(b, from_br), *plain);
    EXPECT_EQ(*serialize_node_backrefs(b, from_br), br);

    TreeHashCache ha = make_tree_hash_cache();
    TreeHashCache hb = make_tree_hash_cache();
    EXPECT_EQ(hb.get_or_compute(b, from_br), ha.get_or_compute(a, root));
    EXPECT_EQ(*tree_hash_from_bytes(*plain), ha.get_or_compute(a, root));
  }
}

}  // namespace
}  // namespace veriz
