// Integer and bit operators against cases generated with Python's integers as the oracle
// (gen_int_cases.py), plus the truth-value operators.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "small_int.h"
#include "ops_test_util.h"

namespace veriz {
namespace {

using ops_test::arg_node;
using ops_test::op_info;
using ops_test::Outcome;

struct IntCase {
  const char* op;
  const char* args;  // blank-separated: atom hex, "-" for the empty atom, "L" for the pair (1)
  uint64_t max_cost;
  const char* result;
  uint64_t cost;
  const char* error;
  const char* error_node;  // "nil", "args" or an argument index
};

const IntCase kIntCases[] = {
#include "ops_int_cases.inc"
};

std::string describe(const IntCase& c) {
  return std::string(c.op) + "(" + c.args + ") max_cost " + std::to_string(c.max_cost);
}

std::vector<NodePtr> parse_args(Allocator& a, const char* text) {
  std::vector<NodePtr> out;
  std::string s(text);
  size_t i = 0;
  while (i < s.size()) {
    size_t j = s.find(' ', i);
    if (j == std::string::npos) j = s.size();
    std::string t = s.substr(i, j - i);
    out.push_back(t == "-" ? arg_node(a, "") : arg_node(a, t));
    i = j + 1;
  }
  return out;
}

TEST(OpsInt, GeneratedCasesDirect) {
  for (const IntCase& c : kIntCases) {
    SCOPED_TRACE(describe(c));
    Allocator a;
    std::vector<NodePtr> args = parse_args(a, c.args);
    NodePtr list = ops_test::list(a, args);
    Outcome o = ops_test::outcome(a, op_info(c.op).fn(a, list, c.max_cost));
    if (*c.error == 0) {
      ASSERT_TRUE(o.ok) << o.error;
      EXPECT_EQ(o.result, c.result);
      EXPECT_EQ(o.cost, c.cost);
      continue;
    }
    ASSERT_FALSE(o.ok) << o.result;
    EXPECT_EQ(o.error, c.error);
    std::string node = c.error_node;
    NodePtr want = node == "nil" ? kNil : node == "args" ? list : args[std::stoul(node)];
    EXPECT_EQ(o.error_node, want);
  }
}

// The same cases through the interpreter and the dispatcher, which also checks the routing of
// every opcode (fixed against deprecated division, the extension set's modpow and mod). The
// interpreter stops a result whose cost passes the limit even where the operator does not check.
TEST(OpsInt, GeneratedCasesThroughRunProgram) {
  for (const IntCase& c : kIntCases) {
    SCOPED_TRACE(describe(c));
    Allocator a;
    std::vector<NodePtr> args = parse_args(a, c.args);
    Outcome o = ops_test::run_as_program(a, op_info(c.op), args, c.max_cost);
    if (*c.error == 0 && c.cost <= c.max_cost) {
      ASSERT_TRUE(o.ok) << o.error;
      EXPECT_EQ(o.result, c.result);
      EXPECT_EQ(o.cost, c.cost);
    } else {
      ASSERT_FALSE(o.ok) << o.result;
      EXPECT_EQ(o.error, *c.error ? c.error : "cost exceeded");
    }
  }
}

struct TruthCase {
  const char* op;
  std::vector<const char*> args;
  uint64_t max_cost;
  const char* result;  // nullptr: "cost exceeded"
  uint64_t cost;
};

TEST(OpsInt, TruthValues) {
  const TruthCase cases[] = {
      {"op_not", {""}, UINT64_MAX, "01", 200},
      {"op_not", {"00"}, UINT64_MAX, "", 200},
      {"op_not", {"L"}, UINT64_MAX, "", 200},
      {"op_any", {}, 0, "", 200},  // no arguments: no budget comparison
      {"op_all", {}, 0, "01", 200},
      {"op_any", {"", "L"}, UINT64_MAX, "01", 800},
      {"op_any", {"", ""}, UINT64_MAX, "", 800},
      {"op_all", {"", "L"}, 800, "", 800},  // the pair after the answer is not inspected but costs 300
      {"op_all", {"01", "L", "02"}, UINT64_MAX, "01", 1100},
      {"op_all", {"01", "01"}, 799, nullptr, 0},
      {"op_any", {"01"}, 499, nullptr, 0},
      {"op_any", {"01"}, 500, "01", 500},
  };
  for (const TruthCase& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.args.size()) + " args");
    Allocator a;
    std::vector<NodePtr> args;
    for (const char* t : c.args) args.push_back(arg_node(a, t));
    Outcome o = ops_test::outcome(a, op_info(c.op).fn(a, ops_test::list(a, args), c.max_cost));
    if (c.result == nullptr) {
      EXPECT_EQ(o.error, "cost exceeded");
      EXPECT_EQ(o.error_node, kNil);
      continue;
    }
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.cost, c.cost);
  }
  Allocator a;
  EXPECT_EQ(ops_test::outcome(a, op_not(a, kNil, UINT64_MAX)).error, "not takes exactly 1 argument");
}

// Only the spine of the argument list is examined: any atom may end it.
TEST(OpsInt, ListEndedByAnotherAtom) {
  Allocator a;
  NodePtr args = *a.new_pair(ops_test::atom(a, "05"), ops_test::atom(a, "07"));
  Outcome o = ops_test::outcome(a, op_add(a, args, UINT64_MAX));
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(o.result, "05");
  EXPECT_EQ(o.cost, 99 + 320 + 3 + 10u);
  o = ops_test::outcome(a, op_lognot(a, args, UINT64_MAX));
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(o.result, "fa");
}

// The arena's limits reach the operators unchanged.
TEST(OpsInt, ArenaLimitPassesThrough) {
  for (uint64_t room : {2u, 1u}) {
    Allocator a(1 + 2 + room, 100, 100);  // the atom one, the two operands, then `room` bytes
    NodePtr args = ops_test::list(a, {ops_test::atom(a, "7f"), ops_test::atom(a, "7f")});
    Outcome o = ops_test::outcome(a, op_multiply(a, args, UINT64_MAX));
    if (room == 2) {
      EXPECT_EQ(o.result, "3f01");
    } else {
      EXPECT_EQ(o.error, "out of memory");
    }
  }
}

// The limb-level conversions of the big path agree with the arena's own integer conversions on
// every length and sign, redundant sign bytes included.
TEST(OpsInt, BigConversionsAgreeWithNumber) {
  uint64_t state = 0x9E3779B97F4A7C15u;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int round = 0; round < 4000; ++round) {
    std::vector<uint8_t> b(next() % 41);
    for (uint8_t& c : b) c = static_cast<uint8_t>(next());
    if (!b.empty() && next() % 4 == 0) b[0] = next() % 2 ? 0xFF : 0x00;  // redundant sign bytes
    if (b.size() > 1 && next() % 8 == 0) std::fill(b.begin() + 1, b.end(), b[0] & 0x80 ? 0x00 : 0xFF);
    Number mine;
    small_int::set_from_atom(mine.raw(), b, true);
    ASSERT_EQ(mine, Number::from_signed_bytes(b)) << zarn::hex_encode(b);
    Number unsigned_mine;
    small_int::set_from_atom(unsigned_mine.raw(), b, false);
    ASSERT_EQ(unsigned_mine, Number::from_unsigned_bytes(b)) << zarn::hex_encode(b);
    Allocator a;
    for (const Number* n : {&mine, &unsigned_mine}) {
      auto node = small_int::new_big_number(a, n->raw());
      ASSERT_TRUE(node.ok());
      std::vector<uint8_t> want = n->to_canonical_bytes();
      auto got = a.atom(*node);
      ASSERT_EQ(std::vector<uint8_t>(got.begin(), got.end()), want) << n->to_string();
    }
  }
}

}  // namespace
}  // namespace veriz
