// BLS12-381 operators: hashing to the groups against RFC 9380 (appendix J) vectors, scalar
// operators against the published generators, the budget comparisons, and the pairing tests.
#include <blst.h>
#include <gmp.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ops_test_util.h"

namespace veriz {
namespace {

using ops_test::atom;
using ops_test::list;
using ops_test::Outcome;
using ops_test::outcome;

// Stands for no budget: it is the default of call, so a test that omits the limit only sees the
// cost being reported, not compared.
constexpr uint64_t kUnlimited = UINT64_MAX;

const char* const kG1Generator =
    "97f1d3a73197d7942695638c4fa9ac0fc3688c4f9774b905a14e3a3f171bac586c55e83ff97a1aeffb3af00adb22c6bb";
// The same point with the y-selection bit flipped: the generator's negation.
const char* const kG1GeneratorNeg =
    "b7f1d3a73197d7942695638c4fa9ac0fc3688c4f9774b905a14e3a3f171bac586c55e83ff97a1aeffb3af00adb22c6bb";
const char* const kG2Generator =
    "93e02b6052719f607dacd3a088274f65596bd0d09920b61ab5da61bbdc7f5049334cf11213945d57e5ac7d055d042b7e"
    "024aa2b2f08f0a91260805272dc51051c6e47ad4fa403b02b4510b647ae3d1770bac0326a805bbefd48056c8c121bdb8";
// The subgroup's order as a 32-byte scalar. Its top byte 0x73 is below 0x80, so it reads as
// positive in signed form without a leading zero byte.
const char* const kGroupOrder = "73eda753299d7d483339d80809a1d80553bda402fffe5bfeffffffff00000001";
const char* const kGroupOrderPlus1 = "73eda753299d7d483339d80809a1d80553bda402fffe5bfeffffffff00000002";
const char* const kFieldPrime =
    "1a0111ea397fe69a4b1ba7b6434bacd764774b84f38512bf6730d2a0f6b0f6241eabfffeb153ffffb9feffffffffaaab";

// 0xc0 sets the compression flag 0x80 and the infinity flag 0x40, and the remaining bits must be
// zero. 2 + 94 digits make the 48 bytes of a G1 atom, and 2 + 190 below make the 96 of a G2 atom.
std::string g1_infinity() { return "c0" + std::string(94, '0'); }
std::string g2_infinity() { return "c0" + std::string(190, '0'); }

// The helper atom takes hex, so plain text such as messages and domain tags has to be encoded
// before it can become an argument.
std::string text_hex(std::string_view s) {
  return zarn::hex_encode({reinterpret_cast<const uint8_t*>(s.data()), s.size()});
}

// y > p - y: the flag the compressed encoding carries for the larger root.
bool is_larger_root(const std::string& y_hex) {
  mpz_t y, p, other;
  mpz_init_set_str(y, y_hex.c_str(), 16);
  mpz_init_set_str(p, kFieldPrime, 16);
  mpz_init(other);
  mpz_sub(other, p, y);
  // The prime is odd, so y and p - y are never equal and the strict comparison picks exactly one
  // of the two roots.
  bool larger = mpz_cmp(y, other) > 0;
  // mpz_clears is variadic and stops at the null pointer, so the list has to end with it.
  mpz_clears(y, p, other, nullptr);
  return larger;
}

// The compressed encoding of a point given by its coordinates (for G2, x is x1 then x0 and the
// flag follows y1, or y0 when y1 is zero). Empty y: only x is checked, with the flags masked.
std::string compress(const std::string& x, const std::string& y_for_flag) {
  // The prime's top byte is 0x1a, so a coordinate leaves the upper three bits of its first byte
  // free for flags. For the empty G2 message x1 starts with 05 and y1 with 12, above half the
  // prime (about 0x0d), so the first byte becomes 0x05 | 0x80 | 0x20 = 0xa5. For the empty G1
  // message y starts with 08, so only 0x80 is added and 05 becomes 85.
  std::vector<uint8_t> b = ops_test::unhex(x);
  b[0] |= 0x80;
  if (is_larger_root(y_for_flag)) b[0] |= 0x20;
  return zarn::hex_encode(b);
}

// Calls the operator function directly, without the interpreter, so the cost and the errors seen
// are the operator's own. ThroughRunProgram covers the other route.
Outcome call(Allocator& a, OpFn fn, const std::vector<NodePtr>& args, uint64_t max_cost = kUnlimited) {
  return outcome(a, fn(a, list(a, args), max_cost));
}

// Turns the hex result of one operator into a new atom, so that it can be an argument of the next
// one.
NodePtr node_of(Allocator& a, const Outcome& o) { return atom(a, o.result); }

// The message is plain text, while the coordinates are hex. A null y tells the test to compare x
// alone and leave the sign flag unchecked.
struct MapVector {
  const char* msg;
  const char* x;  // G1: x; G2: x1 then x0
  const char* y;  // the coordinate that decides the flag
};

// RFC 9380 J.9.1, suite BLS12381G1_XMD:SHA-256_SSWU_RO_.
const MapVector kG1Vectors[] = {
    {"", "052926add2207b76ca4fa57a8734416c8dc95e24501772c814278700eed6d1e4e8cf62d9c09db0fac349612b759e79a1",
     "08ba738453bfed09cb546dbb0783dbb3a5f1f566ed67bb6be0e8c67e2e81a4cc68ee29813bb7994998f3eae0c9c6a265"},
    {"abc", "03567bc5ef9c690c2ab2ecdf6a96ef1c139cc0b2f284dca0a9a7943388a49a3aee664ba5379a7655d3c68900be2f6903",
     "0b9c15f3fe6e5cf4211f346271d7b01c8f3b28be689c8429c85b67af215533311f0b8dfaaa154fa6b88176c229f2885d"},
    {"abcdef0123456789",
     "11e0b079dea29a68f0383ee94fed1b940995272407e3bb916bbf268c263ddd57a6a27200a784cbc248e84f357ce82d98",
     "03a87ae2caf14e8ee52e51fa2ed8eefe80f02457004ba4d486d6aa1f517c0889501dc7413753f9599b099ebcbbd2d709"},
};

// RFC 9380 J.10.1, suite BLS12381G2_XMD:SHA-256_SSWU_RO_.
const MapVector kG2Vectors[] = {
    {"",
     "05cb8437535e20ecffaef7752baddf98034139c38452458baeefab379ba13dff5bf5dd71b72418717047f5b0f37da03d"
     "0141ebfbdca40eb85b87142e130ab689c673cf60f1a3e98d69335266f30d9b8d4ac44c1038e9dcdd5393faf5c41fb78a",
     "12424ac32561493f3fe3c260708a12b7c620e7be00099a974e259ddc7d1f6395c3c811cdd19f1e8dbf3e9ecfdcbab8d6"},
    {"abc",
     "139cddbccdc5e91b9623efd38c49f81a6f83f175e80b06fc374de9eb4b41dfe4ca3a230ed250fbe3a2acf73a41177fd8"
     "02c2d18e033b960562aae3cab37a27ce00d80ccd5ba4b7fe0e7a210245129dbec7780ccc7954725f4168aff2787776e6",
     nullptr},
};

TEST(OpsBls, HashToCurveRfc9380Vectors) {
  // These are the tags of the RFC's own test suites, 50 bytes each. They are passed as the second
  // argument because the operators' default tag would give other points.
  const std::string dst1 = "QUUX-V01-CS02-with-BLS12381G1_XMD:SHA-256_SSWU_RO_";
  const std::string dst2 = "QUUX-V01-CS02-with-BLS12381G2_XMD:SHA-256_SSWU_RO_";
  for (const MapVector& v : kG1Vectors) {
    SCOPED_TRACE(std::string("G1 ") + v.msg);
    Allocator a;
    std::string msg(v.msg);
    Outcome o = call(a, op_g1_map, {atom(a, text_hex(msg)), atom(a, text_hex(dst1))});
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(o.result, compress(v.x, v.y));
    // 195000 is the base, each byte of message and tag costs 4, and the 48-byte result adds 10 per
    // byte. For "abc" that is 195000 + 4 * (3 + 50) + 480 = 195692.
    EXPECT_EQ(o.cost, 195000 + 4 * (msg.size() + dst1.size()) + 480);
  }
  for (const MapVector& v : kG2Vectors) {
    SCOPED_TRACE(std::string("G2 ") + v.msg);
    Allocator a;
    std::string msg(v.msg);
    Outcome o = call(a, op_g2_map, {atom(a, text_hex(msg)), atom(a, text_hex(dst2))});
    ASSERT_TRUE(o.ok) << o.error;
    if (v.y != nullptr) {
      EXPECT_EQ(o.result, compress(v.x, v.y));
    } else {
      std::vector<uint8_t> got = ops_test::unhex(o.result);
      // The two top bits must show a compressed point that is not infinity. The sign flag 0x20 is
      // left out of the mask, since this vector has no y to derive it from.
      EXPECT_EQ(got[0] & 0xC0, 0x80);
      // Drops the three flag bits so that the rest can be compared with the bare x. The "abc"
      // vector starts with 13, which arrives as 93 or b3 depending on the sign and is 13 again
      // after the mask.
      got[0] &= 0x1F;
      EXPECT_EQ(zarn::hex_encode(got), v.x);
    }
    // Same scheme as for G1 with a higher base, and 10 per byte of the 96-byte result. The empty
    // message costs 815000 + 4 * 50 + 960 = 816160.
    EXPECT_EQ(o.cost, 815000 + 4 * (msg.size() + dst2.size()) + 960);
  }
}

TEST(OpsBls, MapDefaultTagAndBudgetChecks) {
  Allocator a;
  Outcome implicit = call(a, op_g1_map, {kNil});
  ASSERT_TRUE(implicit.ok);
  // The default tag is charged as if it had been passed: its 43 bytes cost 172, and 195000 + 172 +
  // 480 = 195652. The explicit call below must give the same point and the same cost.
  EXPECT_EQ(implicit.cost, 195652u);
  Outcome explicit_tag = call(a, op_g1_map, {kNil, atom(a, text_hex("BLS_SIG_BLS12381G1_XMD:SHA-256_SSWU_RO_AUG_"))});
  EXPECT_EQ(explicit_tag.result, implicit.result);
  EXPECT_EQ(explicit_tag.cost, 195652u);
  Outcome g2 = call(a, op_g2_map, {kNil});
  Outcome g2_explicit = call(a, op_g2_map, {kNil, atom(a, text_hex("BLS_SIG_BLS12381G2_XMD:SHA-256_SSWU_RO_AUG_"))});
  ASSERT_TRUE(g2.ok);
  EXPECT_EQ(g2.result, g2_explicit.result);
  EXPECT_EQ(g2.cost, 815000 + 172 + 960u);

  // With a pair as the tag: g2_map reports the pair, g1_map first compares the message's cost.
  NodePtr msg = atom(a, std::string(200, 'a'));  // 100 bytes
  NodePtr pair = list(a, {kOne});
  // The limit covers only the base, not the 400 for the message, and still the pair is reported.
  // So g2_map looks at the tag's type before it compares the message's cost.
  EXPECT_EQ(call(a, op_g2_map, {msg, pair}, 815000).error, "g2_map on list");
  // One short of base plus message, so g1_map stops on cost before it looks at the tag. With one
  // unit more, on the next line, the pair is what gets reported.
  EXPECT_EQ(call(a, op_g1_map, {msg, pair}, 195000 + 399).error, "cost exceeded");
  EXPECT_EQ(call(a, op_g1_map, {msg, pair}, 195000 + 400).error, "g1_map on list");
  EXPECT_EQ(call(a, op_g1_map, {msg}, 194999).error, "cost exceeded");
  // 143 is the 100 message bytes plus the 43 of the default tag, so the tag is part of the
  // comparison even when the caller leaves it out.
  EXPECT_EQ(call(a, op_g1_map, {msg}, 195000 + 4 * 143 - 1).error, "cost exceeded");
  EXPECT_TRUE(call(a, op_g1_map, {msg}, 195000 + 4 * 143).ok);  // 480 for the result is not compared
  EXPECT_EQ(call(a, op_g1_map, {}).error, "g1_map takes exactly 1 or 2 arguments");
  EXPECT_EQ(call(a, op_g2_map, {kNil, kNil, kNil}).error, "g2_map takes no more than 2 arguments");
}

TEST(OpsBls, PublishedGeneratorsThroughScalarOperators) {
  Allocator a;
  struct Case {
    OpFn fn;
    std::vector<std::string> args;
    std::string result;
    uint64_t cost;
  };
  // Scalars are signed and taken modulo the group order: empty is zero and gives infinity, ff is
  // -1 and gives the negated generator, the order itself gives infinity, and the order plus one
  // gives the generator. The cost follows the scalar's byte length, not its value, so the order
  // costs pubkey_for_exp 1326210 + 38 * 32 = 1327426 although it reduces to zero.
  const std::vector<Case> cases = {
      {op_pubkey_for_exp, {"01"}, kG1Generator, 1326210 + 38},
      {op_pubkey_for_exp, {""}, g1_infinity(), 1326210},
      {op_pubkey_for_exp, {kGroupOrder}, g1_infinity(), 1326210 + 38 * 32},
      {op_pubkey_for_exp, {kGroupOrderPlus1}, kG1Generator, 1326210 + 38 * 32},
      {op_pubkey_for_exp, {"ff"}, kG1GeneratorNeg, 1326210 + 38},
      {op_g1_multiply, {kG1Generator, "01"}, kG1Generator, 705500 + 10 + 480},
      {op_g1_multiply, {kG1Generator, kGroupOrderPlus1}, kG1Generator, 706300},
      {op_g1_multiply, {kG1Generator, "ff"}, kG1GeneratorNeg, 705500 + 10 + 480},
      {op_g1_multiply, {kG1Generator, ""}, g1_infinity(), 705500 + 480},
      {op_g2_multiply, {kG2Generator, "01"}, kG2Generator, 2100000 + 5 + 960},
      {op_g2_multiply, {kG2Generator, kGroupOrder}, g2_infinity(), 2100000 + 5 * 32 + 960},
  };
  for (const Case& c : cases) {
    // The last argument is the scalar in each row, so the trace shows the value that sets the case
    // apart.
    SCOPED_TRACE(c.args.back());
    std::vector<NodePtr> args;
    for (const std::string& s : c.args) args.push_back(atom(a, s));
    Outcome o = call(a, c.fn, args);
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.cost, c.cost);
  }
  // 2G computed three ways agree.
  NodePtr g = atom(a, kG1Generator);
  Outcome twice = call(a, op_g1_multiply, {g, atom(a, "02")});
  EXPECT_EQ(call(a, op_point_add, {g, g}).result, twice.result);
  EXPECT_EQ(call(a, op_pubkey_for_exp, {atom(a, "02")}).result, twice.result);
  NodePtr q = atom(a, kG2Generator);
  // Comparing encodings is enough to compare points, because a point has a single compressed form
  // whichever operator produced it.
  EXPECT_EQ(call(a, op_g2_add, {q, q}).result, call(a, op_g2_multiply, {q, atom(a, "02")}).result);
}

TEST(OpsBls, ScalarOperatorErrorsAndBudget) {
  Allocator a;
  NodePtr g = atom(a, kG1Generator);
  // 32 bytes long, so it adds 320 to the cost of g1_multiply. The limits below sit on either side
  // of 705500 + 320.
  NodePtr scalar = atom(a, kGroupOrder);
  EXPECT_EQ(call(a, op_g1_multiply, {g}).error, "g1_multiply takes exactly 2 arguments");
  EXPECT_EQ(call(a, op_g1_multiply, {g, scalar}, 705499).error, "cost exceeded");
  EXPECT_EQ(call(a, op_g1_multiply, {g, scalar}, 705500 + 319).error, "cost exceeded");
  // The reported cost would be 706300, above this limit of 705820: the 480 for the result is added
  // without another comparison.
  EXPECT_TRUE(call(a, op_g1_multiply, {g, scalar}, 705500 + 320).ok);
  EXPECT_EQ(call(a, op_g1_multiply, {g, list(a, {kOne})}).error, "g1_multiply requires int args");
  // With the arguments swapped, the 32-byte scalar stands where the point belongs and is refused
  // for its length.
  EXPECT_EQ(call(a, op_g1_multiply, {scalar, g}).error, "atom is not G1 size, 48 bytes");
  EXPECT_EQ(call(a, op_g2_multiply, {g, scalar}).error, "atom is not G2 size, 96 bytes");
  EXPECT_EQ(call(a, op_g2_multiply, {atom(a, kG2Generator), scalar}, 2099999).error, "cost exceeded");
  EXPECT_EQ(call(a, op_pubkey_for_exp, {list(a, {kOne})}).error, "pubkey_for_exp requires int args");
  EXPECT_EQ(call(a, op_pubkey_for_exp, {}).error, "pubkey_for_exp takes exactly 1 argument");
}

TEST(OpsBls, Negation) {
  Allocator a;
  NodePtr inf = atom(a, g1_infinity());
  // A limit of 0 still succeeds at a cost of 1396, so negation itself does not compare the budget.
  // The operator is called directly because the check below needs the result's node, not its hex.
  auto r = op_g1_negate(a, list(a, {inf}), 0);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->node, inf);  // the same node
  EXPECT_EQ(r->cost, 1396u);
  Outcome o = call(a, op_g1_negate, {atom(a, kG1Generator)});
  EXPECT_EQ(o.result, kG1GeneratorNeg);
  EXPECT_EQ(call(a, op_g1_negate, {node_of(a, o)}).result, kG1Generator);
  o = call(a, op_g2_negate, {atom(a, kG2Generator)});
  EXPECT_EQ(o.cost, 2164u);
  // There is no constant for the negated G2 generator, so the result is checked by adding it to
  // the generator, which must give infinity.
  EXPECT_EQ(call(a, op_g2_add, {atom(a, kG2Generator), node_of(a, o)}).result, g2_infinity());

  // 0xe0 is the infinity encoding with the sign flag set as well. Infinity has no second root, so
  // this form must be refused rather than read as another spelling of the same point.
  EXPECT_EQ(call(a, op_g1_negate, {atom(a, "e0" + std::string(94, '0'))}).error, "atom is not a valid G1 point");
  // 48 zero bytes have the right length but lack the compression flag, so they fail as a point.
  // The 47 bytes on the next line fail earlier, on size.
  EXPECT_EQ(call(a, op_g1_negate, {atom(a, std::string(96, '0'))}).error, "atom is not a valid G1 point");
  EXPECT_EQ(call(a, op_g1_negate, {atom(a, std::string(94, '0'))}).error, "atom is not G1 size, 48 bytes");
  EXPECT_EQ(call(a, op_g1_negate, {list(a, {kOne})}).error, "G1 atom on list");
  EXPECT_EQ(call(a, op_g2_negate, {list(a, {kOne})}).error, "G2 atom on list");
  EXPECT_EQ(call(a, op_g2_negate, {atom(a, kG1Generator)}).error, "atom is not G2 size, 96 bytes");
  EXPECT_EQ(call(a, op_g2_negate, {atom(a, "e0" + std::string(190, '0'))}).error, "atom is not a valid G2 point");
  EXPECT_EQ(call(a, op_g1_negate, {}).error, "g1_negate takes exactly 1 argument");
}

TEST(OpsBls, PointAdditionAndSubtraction) {
  Allocator a;
  NodePtr g = atom(a, kG1Generator);
  NodePtr neg = atom(a, kG1GeneratorNeg);
  // 101574 is the base 101094 plus 480 for the result. It comes back even with a limit of 0,
  // because without arguments point_add has nothing that triggers a comparison.
  EXPECT_EQ(call(a, op_point_add, {}, 0).cost, 101574u);  // no first comparison
  EXPECT_EQ(call(a, op_point_add, {g, neg}).result, g1_infinity());
  Outcome one = call(a, op_point_add, {g});
  EXPECT_EQ(one.result, kG1Generator);
  EXPECT_EQ(one.cost, 101094 + 1343980 + 480u);
  // Each point costs 1343980 and is compared as the sum grows, so two points need 101094 + 2687960
  // = 2789054. One less fails, and exactly that passes although the reported cost is 480 higher.
  EXPECT_EQ(call(a, op_point_add, {g, g}, 101094 + 2 * 1343980 - 1).error, "cost exceeded");
  EXPECT_TRUE(call(a, op_point_add, {g, g}, 101094 + 2 * 1343980).ok);

  // Unlike point_add, the subtraction compares its base cost even when the argument list is empty.
  EXPECT_EQ(call(a, op_g1_subtract, {}, 101093).error, "cost exceeded");
  EXPECT_EQ(call(a, op_g1_subtract, {}, 101094).cost, 101574u);
  // The first argument is the starting value and is not negated; subtraction begins with the
  // second.
  EXPECT_EQ(call(a, op_g1_subtract, {g}).result, kG1Generator);
  EXPECT_EQ(call(a, op_g1_subtract, {g, g}).result, g1_infinity());
  EXPECT_EQ(call(a, op_g1_subtract, {g, neg}).result, call(a, op_point_add, {g, g}).result);

  NodePtr q = atom(a, kG2Generator);
  EXPECT_EQ(call(a, op_g2_add, {}, 79999).error, "cost exceeded");
  EXPECT_EQ(call(a, op_g2_add, {}, 80000).result, g2_infinity());
  EXPECT_EQ(call(a, op_g2_add, {}, 80000).cost, 80960u);
  EXPECT_EQ(call(a, op_g2_subtract, {q, q}).result, g2_infinity());
  // Each G2 point costs 1950000, so two of them give 80000 + 3900000 + 960 = 3980960.
  EXPECT_EQ(call(a, op_g2_subtract, {q, q}).cost, 80000 + 2 * 1950000 + 960u);

  // Malformed points, each reported at the argument.
  std::string off_curve = kG1Generator;
  // Changes the last digit of x from b to 0. Length and flag bits stay as they were, so the
  // refusal has to come from the point and not from its size or form.
  off_curve[95] = off_curve[95] == '0' ? '1' : '0';
  NodePtr bad = atom(a, off_curve);
  auto r = op_point_add(a, list(a, {g, bad}), kUnlimited);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "atom is not a G1 point");
  // The error names the second argument itself and not the whole list, which shows that the valid
  // point before it was accepted.
  EXPECT_EQ(r.error().node, bad);
  EXPECT_EQ(call(a, op_point_add, {list(a, {kOne})}).error, "pair found, expected G1 point");
  EXPECT_EQ(call(a, op_g2_add, {g}).error, "atom is not G2 size, 96 bytes");
  EXPECT_EQ(call(a, op_g1_subtract, {atom(a, std::string(96, '0'))}).error, "atom is not a G1 point");
}

// A G1 point that is on the curve but outside the prime-order subgroup is refused everywhere.
TEST(OpsBls, PointOutsideSubgroup) {
  Allocator a;
  // Points with a small x that lie on the curve are, given the large cofactor, outside G1.
  std::string found;
  // Not every x has a matching y on the curve, so small values are tried in turn until one
  // decompresses to a point outside the subgroup.
  for (int x = 1; x < 64 && found.empty(); ++x) {
    std::vector<uint8_t> b(48, 0);
    b[0] = 0x80;
    // Coordinates are big-endian, so the small x goes into the last byte, while the first holds
    // only the compression flag.
    b[47] = static_cast<uint8_t>(x);
    blst_p1_affine aff;
    // blst_p1_uncompress checks that the point is on the curve but not that it is in the subgroup,
    // which is a separate call. An operator that relied on decompression alone would accept this
    // point.
    if (blst_p1_uncompress(&aff, b.data()) == BLST_SUCCESS && !blst_p1_affine_in_g1(&aff)) found = zarn::hex_encode(b);
  }
  ASSERT_FALSE(found.empty());
  NodePtr p = atom(a, found);
  EXPECT_EQ(call(a, op_point_add, {p}).error, "atom is not a G1 point");
  EXPECT_EQ(call(a, op_g1_negate, {p}).error, "atom is not a valid G1 point");
  EXPECT_EQ(call(a, op_g1_multiply, {p, atom(a, "01")}).error, "atom is not a G1 point");
}

TEST(OpsBls, PairingIdentity) {
  Allocator a;
  NodePtr p = atom(a, kG1Generator);
  NodePtr neg_p = atom(a, kG1GeneratorNeg);
  NodePtr q = atom(a, kG2Generator);
  // Without pairs the product is empty and equals one, so the call succeeds at the base cost
  // alone, and a limit of exactly that cost is enough.
  EXPECT_EQ(call(a, op_bls_pairing_identity, {}, 3000000).cost, 3000000u);
  EXPECT_EQ(call(a, op_bls_pairing_identity, {}, 2999999).error, "cost exceeded");
  // e(P, Q) * e(-P, Q) has the exponent 1 - 1 = 0, so the product is one. Two pairs cost 3000000 +
  // 2 * 1200000 = 5400000, and success yields the empty atom.
  Outcome o = call(a, op_bls_pairing_identity, {p, q, neg_p, q});
  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_EQ(o.cost, 5400000u);
  EXPECT_EQ(o.result, "");
  EXPECT_EQ(call(a, op_bls_pairing_identity, {p, q, neg_p, q}, 5399999).error, "cost exceeded");
  // e(2P, Q) e(-P, 2Q)^... : e(2P, Q) = e(P, 2Q).
  NodePtr p2 = node_of(a, call(a, op_g1_multiply, {p, atom(a, "02")}));
  NodePtr q2 = node_of(a, call(a, op_g2_multiply, {q, atom(a, "02")}));
  NodePtr neg_p2 = node_of(a, call(a, op_g1_negate, {p2}));
  // The exponents are -2 from e(-2P, Q) and +2 from e(P, 2Q), which cancel only if the pairing is
  // linear in both arguments.
  EXPECT_TRUE(call(a, op_bls_pairing_identity, {neg_p2, q, p, q2}).ok);
  NodePtr args = list(a, {p, q});
  auto r = op_bls_pairing_identity(a, args, kUnlimited);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "bls_pairing_identity failed");
  // A product other than one is an error, not a false result, and it carries the whole argument
  // list because no single argument is to blame.
  EXPECT_EQ(r.error().node, args);
  // Points at infinity pair to one.
  EXPECT_TRUE(call(a, op_bls_pairing_identity, {atom(a, g1_infinity()), q, p, atom(a, g2_infinity())}).ok);

  // Three arguments leave the last G1 point without its G2 partner. The error points at the nil
  // that ends the list, where the partner was looked for.
  r = op_bls_pairing_identity(a, list(a, {p, q, neg_p}), kUnlimited);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "first of non-cons");
  EXPECT_EQ(r.error().node, kNil);
  EXPECT_EQ(call(a, op_bls_pairing_identity, {q, q}).error, "atom is not G1 size, 48 bytes");
  EXPECT_EQ(call(a, op_bls_pairing_identity, {p, p}).error, "atom is not G2 size, 96 bytes");
  // A non-empty atom ending the list is an element that is not there.
  NodePtr ended = *a.new_pair(p, *a.new_pair(q, kOne));
  r = op_bls_pairing_identity(a, ended, kUnlimited);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "first of non-cons");
  EXPECT_EQ(r.error().node, kOne);
}

TEST(OpsBls, AugmentedVerify) {
  Allocator a;
  // sk = 0x1234...; pk = sk G1; sig = sk H(pk || msg) under the augmented G2 tag.
  NodePtr sk = atom(a, "1234567890abcdef1234567890abcdef");
  NodePtr pk = node_of(a, call(a, op_pubkey_for_exp, {sk}));
  std::string msg_hex = text_hex("ten bytes!");
  std::string pk_hex = zarn::hex_encode(a.atom(pk));
  // With one argument g2_map uses its default tag, the one ending in AUG_, and the key's bytes go
  // before the message. This must match what bls_verify hashes for each key, or the signature
  // would not verify.
  NodePtr h = node_of(a, call(a, op_g2_map, {atom(a, pk_hex + msg_hex)}));
  NodePtr sig = node_of(a, call(a, op_g2_multiply, {h, sk}));
  NodePtr msg = atom(a, msg_hex);

  Outcome o = call(a, op_bls_verify, {sig, pk, msg});
  ASSERT_TRUE(o.ok) << o.error;
  // The sum fits 3000000 for the base, 1200000 for the pair, 40 for the ten message bytes and 172
  // for the 43-byte tag. The 48 key bytes hashed before the message add nothing.
  EXPECT_EQ(o.cost, 4200212u);
  EXPECT_EQ(o.result, "");
  EXPECT_EQ(call(a, op_bls_verify, {sig, pk, msg}, 4200211).error, "cost exceeded");

  // Two signers aggregate by G2 addition; the point at infinity is accepted as a key.
  NodePtr sk2 = atom(a, "05");
  NodePtr pk2 = node_of(a, call(a, op_pubkey_for_exp, {sk2}));
  NodePtr msg2 = atom(a, "");
  NodePtr h2 = node_of(a, call(a, op_g2_map, {pk2}));  // H(pk2 || "")
  NodePtr sig2 = node_of(a, call(a, op_g2_multiply, {h2, sk2}));
  NodePtr agg = node_of(a, call(a, op_g2_add, {sig, sig2}));
  NodePtr inf = atom(a, g1_infinity());
  EXPECT_TRUE(call(a, op_bls_verify, {agg, pk, msg, pk2, msg2}).ok);
  // A key at infinity pairs to one whatever its message is, so adding it with the message 99
  // leaves the product unchanged and the aggregate still verifies.
  EXPECT_TRUE(call(a, op_bls_verify, {agg, pk, msg, inf, atom(a, "99"), pk2, msg2}).ok);

  NodePtr args = list(a, {sig, pk, atom(a, msg_hex + "00")});
  auto r = op_bls_verify(a, args, kUnlimited);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "bls_verify failed");
  EXPECT_EQ(r.error().node, args);
  // Without the augmentation (H(msg) alone) the signature must not verify.
  NodePtr plain = node_of(a, call(a, op_g2_multiply, {node_of(a, call(a, op_g2_map, {msg})), sk}));
  EXPECT_EQ(call(a, op_bls_verify, {plain, pk, msg}).error, "bls_verify failed");

  // With no keys the product is one, which only the signature at infinity matches. The real
  // signature without its key fails further down.
  Outcome alone = call(a, op_bls_verify, {atom(a, g2_infinity())}, 3000000);
  EXPECT_TRUE(alone.ok);
  EXPECT_EQ(alone.cost, 3000000u);
  EXPECT_EQ(call(a, op_bls_verify, {sig}).error, "bls_verify failed");
  // The signature is mandatory, so an empty list fails on its first element, but only after the
  // base cost is compared, as the next line shows.
  EXPECT_EQ(call(a, op_bls_verify, {}).error, "first of non-cons");
  EXPECT_EQ(call(a, op_bls_verify, {}, 2999999).error, "cost exceeded");
  EXPECT_EQ(call(a, op_bls_verify, {sig, pk}).error, "first of non-cons");
  EXPECT_EQ(call(a, op_bls_verify, {sig, pk, list(a, {kOne})}).error, "bls_verify message on list");
  EXPECT_EQ(call(a, op_bls_verify, {pk, pk, msg}).error, "atom is not G2 size, 96 bytes");
  EXPECT_EQ(call(a, op_bls_verify, {sig, sig, msg}).error, "atom is not G1 size, 48 bytes");
}

// Through the dispatcher: the extension set's operators with ENABLE_BLS_OPS_OUTSIDE_GUARD, the
// base set's G1 operators without it.
TEST(OpsBls, ThroughRunProgram) {
  Allocator a;
  Outcome o = ops_test::run_as_program(a, ops_test::op_info("op_pubkey_for_exp"), {atom(a, "01")}, UINT64_MAX);
  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_EQ(o.result, kG1Generator);
  EXPECT_EQ(o.cost, 1326210 + 38u);
  // Here the limit must cover the full 195652. Called directly, g1_map compares only 195172, and
  // it is the interpreter that stops the run one unit below the full cost.
  o = ops_test::run_as_program(a, ops_test::op_info("op_g1_map"), {kNil}, 195652);
  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_EQ(o.cost, 195652u);
  o = ops_test::run_as_program(a, ops_test::op_info("op_g1_map"), {kNil}, 195651);
  EXPECT_EQ(o.error, "cost exceeded");
  o = ops_test::run_as_program(a, ops_test::op_info("op_bls_pairing_identity"), {}, UINT64_MAX);
  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_EQ(o.cost, 3000000u);
}

}  // namespace
}  // namespace veriz
