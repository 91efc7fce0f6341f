#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "serde_test_util.h"
#include "veriz/serde.h"
#include "veriz/serde/measure.h"
#include "veriz/serde/parse_atom.h"
#include "veriz/serde/tree_hash_primitives.h"

namespace veriz {
namespace {

using testing::hex;
using testing::unhex;

// What every reader gives for one input: "ok" or the error text.
std::string outcome_plain(std::string_view in) {
  Allocator a;
  auto r = deserialize_node(a, unhex(in));
  return r.ok() ? "ok" : r.error().text;
}
std::string outcome_backrefs(std::string_view in) {
  Allocator a;
  auto r = deserialize_node_backrefs(a, unhex(in));
  return r.ok() ? "ok" : r.error().text;
}
std::string outcome_measure(std::string_view in) {
  auto r = measure_serialized_length(unhex(in));
  return r.ok() ? std::to_string(*r) : r.error().text;
}
std::string outcome_hash(std::string_view in) {
  auto r = tree_hash_from_bytes(unhex(in));
  return r.ok() ? "ok" : r.error().text;
}

constexpr const char* kEof = "failed to fill whole buffer";
constexpr const char* kBad = "bad encoding";

TEST(SerdeReaders, EdgeTable) {
  struct Case {
    const char* input;
    const char* plain;
    const char* backrefs;
    const char* measure;  // the length, or the error text
    const char* hash;
  };
  const Case cases[] = {
      {"", kEof, kEof, kEof, kEof},
      {"80", "ok", "ok", "1", "ok"},
      {"8080", "ok", "ok", "1", "ok"},
      {"ff0180", "ok", "ok", "3", "ok"},
      {"ff01", kEof, kEof, kEof, kEof},
      {"ff", kEof, kEof, kEof, kEof},
      {"8201", kBad, kBad, kBad, kBad},
      {"c0", kEof, kEof, kEof, kEof},
      {"c00105", "ok", "ok", "3", "ok"},
      {"8105", "ok", "ok", "2", "ok"},
      {"fc0400000000", kBad, kBad, kBad, kBad},        // length 2^34
      {"fc03ffffffff", kBad, kBad, kBad, kBad},        // 2^34 - 1, body missing
      {"fbffffffff", kBad, kBad, kBad, kBad},          // largest 5-byte prefix, body missing
      {"fc0000000001" "aa", "ok", "ok", "7", "ok"},    // 6-byte prefix accepted
      {"fd0000000000", kBad, kBad, kBad, kBad},        // 6-byte prefix, 2^40
      {"fe000000000000", kBad, "ok", "2", kBad},       // plain: an over-long prefix
      {"fe0000000000", kEof, "ok", "2", kEof},
      {"ff000000000000", "ok", "ok", "3", "ok"},       // FF is a pair marker, never a prefix
      {"ff83616263fe02", kEof, "ok", "7", kEof},
      {"fe", kEof, kEof, kEof, kEof},
      {"fe8201", kEof, kBad, kBad, kEof},              // path body short
      {"fec0", kEof, kEof, kEof, kEof},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(outcome_plain(c.input), c.plain);
    EXPECT_EQ(outcome_backrefs(c.input), c.backrefs);
    EXPECT_EQ(outcome_measure(c.input), c.measure);
    EXPECT_EQ(outcome_hash(c.input), c.hash);
  }
}

TEST(SerdeReaders, ErrorKinds) {
  Allocator a;
  EXPECT_EQ(deserialize_node(a, unhex("ff01")).error().kind, IoErrorKind::UnexpectedEof);
  EXPECT_EQ(deserialize_node(a, unhex("8201")).error().kind, IoErrorKind::InvalidInput);
  EXPECT_EQ(deserialize_node_backrefs(a, unhex("ff01fe06")).error().kind, IoErrorKind::Other);
}

TEST(SerdeReaders, FixedAtomsAreReusedOnlyForTheirOwnBytes) {
  Allocator a;
  EXPECT_EQ(*deserialize_node(a, unhex("80")), kNil);
  EXPECT_EQ(*deserialize_node(a, unhex("01")), kOne);
  size_t atoms = a.atom_count();
  NodePtr five = *deserialize_node(a, unhex("05"));
  NodePtr long_one = *deserialize_node(a, unhex("8101"));
  EXPECT_EQ(a.atom_count(), atoms + 2);
  EXPECT_NE(long_one, kOne);
  EXPECT_EQ(hex(a.atom(five)), "05");
  EXPECT_EQ(hex(a.atom(long_one)), "01");

  NodePtr p = *deserialize_node(a, unhex("ff0180"));
  ASSERT_TRUE(is_pair(p));
  EXPECT_EQ(a.node_view(p).first, kOne);
  EXPECT_EQ(a.node_view(p).rest, kNil);
}

TEST(SerdeReaders, BackReferenceSharesTheNode) {
  Allocator a;
  NodePtr p = *deserialize_node_backrefs(a, unhex("ff83616263fe02"));
  ASSERT_TRUE(is_pair(p));
  NodeView v = a.node_view(p);
  EXPECT_EQ(v.first, v.rest);
  EXPECT_EQ(hex(a.atom(v.first)), "616263");

  // Path 01 is the whole stack: reading (05 . <stack>) gives the list (05).
  Allocator b;
  NodePtr q = *deserialize_node_backrefs(b, unhex("ff05fe01"));
  NodeView qv = b.node_view(q);
  EXPECT_EQ(hex(b.atom(qv.first)), "05");
  ASSERT_TRUE(is_pair(qv.rest));
  EXPECT_EQ(b.node_view(qv.rest).first, qv.first);
  EXPECT_EQ(b.node_view(qv.rest).rest, kNil);

  // An all-zero or empty path gives nil.
  Allocator c;
  NodePtr r = *deserialize_node_backrefs(c, unhex("ff05fe80"));
  EXPECT_EQ(c.node_view(r).rest, kNil);
}

TEST(SerdeReaders, BackReferenceIntoAnAtomFails) {
  Allocator a;
  // Stack (01): path 06 takes its first (the atom) and then a rest from it.
  auto r = deserialize_node_backrefs(a, unhex("ff01fe06"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), IoError::other("path into atom"));
  // A path running past the stack's end steps into nil.
  EXPECT_EQ(deserialize_node_backrefs(a, unhex("ff01fe07")).error().text, "path into atom");
}

TEST(SerdeReaders, ArenaLimits) {
  {  // Plain: one pair per input pair.
    Allocator a(1000, 1, 1000);
    EXPECT_TRUE(deserialize_node(a, unhex("ff8080")).ok());
    Allocator b(1000, 1, 1000);
    EXPECT_EQ(deserialize_node(b, unhex("ff80ff8080")).error(), IoError::other("too many pairs"));
  }
  {  // Back-references: a cell per value read and a second pair per input pair, so (nil . nil)
     // costs four pairs.
    Allocator a(1000, 4, 1000);
    EXPECT_TRUE(deserialize_node_backrefs(a, unhex("ff8080")).ok());
    EXPECT_EQ(a.pair_count(), 4u);
    Allocator b(1000, 3, 1000);
    EXPECT_EQ(deserialize_node_backrefs(b, unhex("ff8080")).error(), IoError::other("too many pairs"));
    Allocator c(1000, 0, 1000);
    EXPECT_EQ(deserialize_node_backrefs(c, unhex("80")).error(), IoError::other("too many pairs"));
  }
  {
    Allocator a(1000, 1000, 2);
    EXPECT_TRUE(deserialize_node(a, unhex("ff0180")).ok());
    EXPECT_EQ(deserialize_node(a, unhex("05")).error(), IoError::other("too many atoms"));
    EXPECT_EQ(deserialize_node_backrefs(a, unhex("820505")).error(), IoError::other("too many atoms"));
  }
  {
    Allocator a(3, 1000, 1000);  // the heap starts with one byte
    EXPECT_TRUE(deserialize_node(a, unhex("820505")).ok());
    EXPECT_EQ(deserialize_node(a, unhex("05")).error(), IoError::other("out of memory"));
  }
}

TEST(SerdeReaders, TrailingBytesAreIgnored) {
  Allocator a;
  EXPECT_EQ(*deserialize_node(a, unhex("80ffff")), kNil);
  EXPECT_EQ(*deserialize_node_backrefs(a, unhex("80fe")), kNil);
  EXPECT_EQ(*measure_serialized_length(unhex("ff0180ff")), 3u);
  EXPECT_EQ(*tree_hash_from_bytes(unhex("80c0")), kNilTreeHash);
}

TEST(SerdeReaders, TreeHashFromBytes) {
  EXPECT_EQ(hex(*tree_hash_from_bytes(unhex("80"))),
            "4bf5122f344554c53bde2ebb8cd2b7e3d1600ad631c385a5d7cce23c7785459a");
  EXPECT_EQ(hex(*tree_hash_from_bytes(unhex("01"))),
            "9dcf97a184f32623d11a73124ceb99a5709b083721e878a16d78f596718ba7b2");
  EXPECT_EQ(*tree_hash_from_bytes(unhex("8101")), *tree_hash_from_bytes(unhex("01")));
  EXPECT_EQ(hex(*tree_hash_from_bytes(unhex("ff0180"))),
            "ba4484b961b7a2369d948d06c55b64bdbfaffb326bc13b490ab1215dd33d8d46");
  std::vector<uint8_t> msg{0x02};
  msg.insert(msg.end(), kNilTreeHash.begin(), kNilTreeHash.end());
  msg.insert(msg.end(), kNilTreeHash.begin(), kNilTreeHash.end());
  EXPECT_EQ(*tree_hash_from_bytes(unhex("ff8080")), zarn::sha256(msg));
}

TEST(SerdeReaders, TreeHashPrimitivesMatchSha256AtBlockBoundaries) {
  // Atoms of 54/55 bytes end the one-block fast path, 118/119 the two-block one.
  for (size_t n : {0, 1, 2, 54, 55, 56, 63, 64, 117, 118, 119, 120, 126, 127, 181, 182, 183, 1000}) {
    std::vector<uint8_t> atom(n);
    for (size_t i = 0; i < n; ++i) atom[i] = static_cast<uint8_t>(i * 7 + 3);
    std::vector<uint8_t> msg{0x01};
    msg.insert(msg.end(), atom.begin(), atom.end());
    EXPECT_EQ(tree_hash_atom(atom), zarn::sha256(msg)) << n;
  }
}

TEST(SerdeReaders, DecodeAtomLength) {
  struct Case {
    const char* input;  // first byte, then the further bytes
    uint32_t prefix_bytes;
    uint64_t length;
  };
  const Case cases[] = {
      {"80", 1, 0},         {"bf", 1, 0x3F},          {"c040", 2, 0x40},
      {"dfff", 2, 0x1FFF},  {"e02000", 3, 0x2000},    {"f0100000", 4, 0x100000},
      {"f808000000", 5, 0x8000000}, {"fbffffffff", 5, 0x3FFFFFFFF}, {"fc0000000001", 6, 1},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> in = unhex(c.input);
    ReadCursor cursor(in);
    cursor.pos = 1;
    auto r = decode_atom_length(cursor, in[0]);
    ASSERT_TRUE(r.ok()) << c.input;
    EXPECT_EQ(r->prefix_bytes, c.prefix_bytes) << c.input;
    EXPECT_EQ(r->length, c.length) << c.input;
    EXPECT_EQ(cursor.pos, in.size()) << c.input;
  }
}

// The length scan takes runs of pairs and one-byte atoms in chunks. Every input, and every prefix of
// it, must give what a byte-at-a-time scan gives: the same length or the same error.
std::string measure_byte_wise(std::span<const uint8_t> in) {
  ReadCursor cursor(in);
  uint64_t pending = 1;
  while (pending > 0) {
    if (cursor.remaining() == 0) return kEof;
    uint8_t b = cursor.data[cursor.pos++];
    if (b == 0xFF) {
      ++pending;
      continue;
    }
    if (b == 0xFE) {
      if (cursor.remaining() == 0) return kEof;
      b = cursor.data[cursor.pos++];
    }
    if (b > 0x80) {
      auto len = decode_atom_length(cursor, b);
      if (!len.ok()) return len.error().text;
      if (len->length > cursor.remaining()) return kBad;
      cursor.pos += len->length;
    }
    --pending;
  }
  return std::to_string(cursor.pos);
}

// Every scan of runs this processor can run (none, SSE2, AVX2) against the byte-wise reference.
TEST(SerdeReaders, MeasureMatchesByteWiseScan) {
  std::vector<size_t> sizes;
  for (size_t n = 0; n < 70; ++n) sizes.push_back(n);
  // Around the widest steps (64 and 128 bytes) and runs of pairs longer than them.
  for (size_t n : {95u, 127u, 128u, 129u, 130u, 160u, 192u, 255u, 256u, 257u, 300u}) sizes.push_back(n);
  std::vector<std::vector<uint8_t>> inputs;
  // Values that end at every offset of a chunk: left-nested pairs and lists of one-byte atoms.
  for (size_t n : sizes) {
    std::vector<uint8_t> left(n, 0xFF);
    left.insert(left.end(), n + 1, 0x80);
    std::vector<uint8_t> list;
    for (size_t i = 0; i < n; ++i) list.insert(list.end(), {0xFF, uint8_t(i)});
    list.push_back(0x80);
    inputs.push_back(left);
    inputs.push_back(list);
    list.insert(list.end(), {0xFF, 0x80, 0x81});  // trailing bytes that are not read
    inputs.push_back(list);
    // After a longer atom the chunks start afresh eight pairs on, there with n + 8 values to read.
    std::vector<uint8_t> restart(n, 0xFF);
    restart.insert(restart.end(), {0x81, 0x00});
    restart.insert(restart.end(), 8, 0xFF);
    restart.insert(restart.end(), n + 8 + 16, 0x80);  // and 16 bytes past the value
    inputs.push_back(restart);
  }
  // Prefixes of three to eight bytes, plain and after a back-reference marker: every truncation,
  // bodies that fit and ones that do not, lengths at the limit.
  for (const char* in : {"e00003616263", "e0ffff", "f0000002aabb", "f800000000", "fbffffffff", "fc0000000001aa",
                         "fc0400000000", "fd000000000000", "fe0000000000000000", "feff00000000000000",
                         "fefc0000000001aa", "fffe00fffc000000000180", "ffe0000180e00001"}) {
    inputs.push_back(unhex(in));
  }
  // Runs of pairs and atoms broken by longer atoms and back-references, each byte where a chunk
  // could stop.
  std::mt19937 rng(7);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> in;
    const unsigned pair_weight = 30 + round % 40;  // from values that end soon to ones cut short
    const size_t size = round % 10 == 0 ? 700 : 300;
    while (in.size() < size) {
      unsigned pick = rng() % 100;
      if (pick < pair_weight) {
        const unsigned kind = rng() % 16;
        in.insert(in.end(), kind == 0 ? 100 + rng() % 200 : kind < 4 ? rng() % 40 : 1, 0xFF);
      } else if (pick < pair_weight + 30) {
        in.push_back(rng() % 2 ? 0x80 : uint8_t(rng() % 0x80));
      } else if (pick < pair_weight + 40) {
        uint8_t len = uint8_t(1 + rng() % 20);
        in.push_back(0x80 | len);
        for (uint8_t i = 0; i < len; ++i) in.push_back(0xFF);  // atom bodies full of FF
      } else if (pick < pair_weight + 45) {
        in.insert(in.end(), {0xFE, uint8_t(rng() % 2 ? 0x82 : 0x05)});
      } else if (pick < pair_weight + 48) {
        in.insert(in.end(), {0xC0, 0x41});
        in.insert(in.end(), 0x41, 0x80);
      } else {
        in.push_back(uint8_t(rng()));
      }
    }
    inputs.push_back(std::move(in));
  }
  const auto scans = detail::pair_run_scans();
  ASSERT_EQ(scans.front(), detail::PairRunScan::ByteWise);
  size_t ended = 0;
  for (const auto& in : inputs) {
    for (size_t n = 0; n <= in.size(); ++n) {
      std::span<const uint8_t> prefix(in.data(), n);
      const std::string expected = measure_byte_wise(prefix);
      auto r = measure_serialized_length(prefix);
      ASSERT_EQ(r.ok() ? std::to_string(*r) : r.error().text, expected) << hex(prefix);
      ASSERT_EQ(try_measure_serialized_length(prefix), r.ok() ? *r : 0) << hex(prefix);
      for (size_t i = 0; i + 1 < scans.size(); ++i) {  // the last is the one measure_serialized_length uses
        auto s = detail::measure_serialized_length(prefix, scans[i]);
        ASSERT_EQ(s.ok() ? std::to_string(*s) : s.error().text, expected) << "scan " << i << ": " << hex(prefix);
      }
      ended += r.ok() && *r == n;
    }
  }
  EXPECT_GT(ended, 1000u);  // the inputs did reach their ends, not only errors
}

// Nesting a million deep must not touch the call stack.
TEST(SerdeReaders, DeepNestingIsIterative) {
  const size_t depth = 1'000'000;
  std::vector<uint8_t> left(depth, 0xFF);  // ((((... . nil) . nil) ...)
  left.insert(left.end(), depth + 1, 0x80);
  std::vector<uint8_t> right;  // (nil nil nil ...)
  for (size_t i = 0; i < depth; ++i) {
    right.push_back(0xFF);
    right.push_back(0x80);
  }
  right.push_back(0x80);
  for (const auto& in : {left, right}) {
    Allocator a;
    ASSERT_TRUE(deserialize_node(a, in).ok());
    Allocator b;
    ASSERT_TRUE(deserialize_node_backrefs(b, in).ok());
    EXPECT_EQ(*measure_serialized_length(in), in.size());
    EXPECT_TRUE(tree_hash_from_bytes(in).ok());
  }
}

}  // namespace
}  // namespace veriz
