// String and hash operators: sha256, >s, strlen, substr, concat and coinid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ops_test_util.h"

namespace veriz {
namespace {

using ops_test::arg_node;
using ops_test::op_info;
using ops_test::Outcome;

// The largest uint64_t, used as the budget wherever the cost limit is not what is being tested.
constexpr uint64_t kUnlimited = UINT64_MAX;

// expect_error empty: success with `result` at `cost`. Error nodes: "nil", "args" or an index.
struct StrCase {
  // Resolved by op_info, which compares whole names and records a test failure for one that its
  // table lacks.
  const char* op;
  // Texts for arg_node. An empty text makes the empty atom, and L makes a list, which the rows use
  // to provoke type errors.
  std::vector<std::string> args;
  // Handed straight to the operator with no interpreter overhead added, so concat given 0 fails
  // even without arguments.
  uint64_t max_cost;
  // Compared with the hex that fmt gives, so an empty text on a successful row means the empty
  // atom. Error rows do not compare it.
  const char* result;
  uint64_t cost;
  const char* error = "";
  // An index counts from 0 and picks the handle of that one argument. The default expects the
  // whole argument list to be blamed, as with a wrong argument count.
  const char* error_node = "args";
};

// Exactly the 32 bytes coinid demands. The rows drop one byte from this or add one to kPuzzle to
// miss the size on either side.
const std::string kParent = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
const std::string kPuzzle = "202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f";

// Budget rows come in pairs, one at the limit and one just below. sha256 of 616263 passes with 221
// = 87 + 134, although its final cost is 547, because nothing is compared after the last
// argument's bytes are added. strlen of 1000 bytes costs 173 + 1000 + 20, the last part being 10
// per byte of the result 03e8. For coinid, 00ffffffffffffffff is the largest amount, its zero byte
// keeping it positive, while 007f fails because 7f needs none. An L after a wrong-sized hash shows
// that the sizes are checked before the amount.
const StrCase kStrCases[] = {
    // sha256: 87 + 134 n + 2 S + 320, compared before each argument.
    {"op_sha256", {}, 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", 407},
    {"op_sha256", {"6162", "63"}, kUnlimited, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
     681},
    {"op_sha256", {"616263"}, 221, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", 547},
    {"op_sha256", {"616263"}, 220, "", 0, "cost exceeded", "nil"},
    {"op_sha256", {"6162", "63"}, 87 + 268 + 4, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
     681},
    {"op_sha256", {"6162", "63"}, 87 + 268 + 3, "", 0, "cost exceeded", "nil"},
    {"op_sha256", {"61", "L"}, kUnlimited, "", 0, "sha256 on list", "1"},
    // >s: unsigned bytes, a longer string with an equal prefix is greater.
    {"op_gr_bytes", {"0100", "01"}, kUnlimited, "01", 120},
    {"op_gr_bytes", {"01", "0100"}, kUnlimited, "", 120},
    {"op_gr_bytes", {"", ""}, kUnlimited, "", 117},
    {"op_gr_bytes", {"80", "7f"}, kUnlimited, "01", 119},
    {"op_gr_bytes", {"7f", "7f"}, kUnlimited, "", 119},
    {"op_gr_bytes", {"01"}, kUnlimited, "", 0, ">s takes exactly 2 arguments"},
    {"op_gr_bytes", {"L", "01"}, kUnlimited, "", 0, ">s on list", "0"},
    // strlen
    {"op_strlen", {""}, kUnlimited, "", 173},
    {"op_strlen", {std::string(2000, 'a')}, kUnlimited, "03e8", 1193},
    {"op_strlen", {"0080"}, kUnlimited, "02", 185},
    {"op_strlen", {"L"}, kUnlimited, "", 0, "strlen requires an atom", "0"},
    {"op_strlen", {}, kUnlimited, "", 0, "strlen takes exactly 1 argument"},
    // substr: cost 1, shares the bytes.
    {"op_substr", {"0102030405", "01"}, kUnlimited, "02030405", 1},
    {"op_substr", {"0102030405", "05"}, kUnlimited, "", 1},
    {"op_substr", {"0102030405", "01", "03"}, kUnlimited, "0203", 1},
    {"op_substr", {"0102030405", "", "0005"}, kUnlimited, "0102030405", 1},
    {"op_substr", {"0102030405", "02", "01"}, kUnlimited, "", 0, "invalid indices for substr"},
    {"op_substr", {"0102030405", "ff"}, kUnlimited, "", 0, "invalid indices for substr"},
    {"op_substr", {"0102030405", "06"}, kUnlimited, "", 0, "invalid indices for substr"},
    {"op_substr", {"0102030405", "00", "06"}, kUnlimited, "", 0, "invalid indices for substr"},
    {"op_substr", {"0102030405", "0000000001"}, kUnlimited, "", 0,
     "substr requires int32 args (with no leading zeros)", "1"},
    {"op_substr", {"0102030405", "01", "L"}, kUnlimited, "", 0, "substr requires int32 args", "2"},
    {"op_substr", {"L", "01"}, kUnlimited, "", 0, "substr requires an atom", "0"},
    {"op_substr", {"01"}, kUnlimited, "", 0, "substr takes exactly 2 or 3 arguments"},
    {"op_substr", {"01", "", "", ""}, kUnlimited, "", 0, "substr takes no more than 3 arguments"},
    // concat: 142 + 135 n + 13 S, compared before each element (3 per byte read) and in full.
    {"op_concat", {}, 0, "", 0, "cost exceeded", "nil"},
    {"op_concat", {}, 142, "", 142},
    {"op_concat", {"01", "0203"}, kUnlimited, "010203", 451},
    {"op_concat", {"01", "0203"}, 451, "010203", 451},
    {"op_concat", {"01", "0203"}, 450, "", 0, "cost exceeded", "nil"},
    {"op_concat", {"01", "L"}, 142 + 270 + 3, "", 0, "concat on list", "1"},
    {"op_concat", {"01", "L"}, 142 + 270 + 2, "", 0, "cost exceeded", "nil"},
    // coinid
    {"op_coinid", {kParent, kPuzzle, ""}, kUnlimited,
     "fdeab9acf3710362bd2658cdc9a29e8f9c757fcf9811603a8c447cd1d9151108", 800},
    {"op_coinid", {kParent, kPuzzle, "0080"}, 0, "cbc1507095123a88d2753456e4760b4c91dcb4db6c52dfcfa3cab6f1d32da72f",
     800},
    {"op_coinid", {kParent, kPuzzle, "00ffffffffffffffff"}, kUnlimited,
     "c9d0b1777c457400fcc2b61ceb5fccbe440c2311fef369ff5e44dd8947685364", 800},
    {"op_coinid", {kParent, kPuzzle, "01"}, kUnlimited,
     "063f0e4e6060a87e9141d2b080085d37310e0ccdc33c98239cc1da89a9dbeaae", 800},
    {"op_coinid", {kParent, kPuzzle, "007f"}, kUnlimited, "", 0,
     "coinid: invalid amount (may not have redundant leading zero)"},
    {"op_coinid", {kParent, kPuzzle, "00"}, kUnlimited, "", 0,
     "coinid: invalid amount (may not have redundant leading zero)"},
    {"op_coinid", {kParent, kPuzzle, "80"}, kUnlimited, "", 0, "coinid: invalid amount (may not be negative"},
    {"op_coinid", {kParent, kPuzzle, "01ffffffffffffffff"}, kUnlimited, "", 0,
     "coinid: invalid amount (may not exceed max coin amount)"},
    {"op_coinid", {kParent, kPuzzle, "00ffffffffffffffffff"}, kUnlimited, "", 0,
     "coinid: invalid amount (may not exceed max coin amount)"},
    {"op_coinid", {kParent.substr(2), kPuzzle, "L"}, kUnlimited, "", 0,
     "coinid: invalid parent coin id (must be 32 bytes)"},
    {"op_coinid", {kParent, kPuzzle + "00", "L"}, kUnlimited, "", 0,
     "coinid: invalid puzzle hash (must be 32 bytes)"},
    {"op_coinid", {kParent, kPuzzle, "L"}, kUnlimited, "", 0, "coinid on list", "2"},
    {"op_coinid", {kParent, kPuzzle}, kUnlimited, "", 0, "coinid takes exactly 3 arguments"},
};

// Calls the operator of each row directly and compares either result and cost or message and
// blamed node.
TEST(OpsString, Table) {
  for (const StrCase& c : kStrCases) {
    std::string trace = c.op;
    // At most 16 characters of an argument go into the trace, since one strlen row has 2000.
    for (const std::string& s : c.args) trace.append(" ").append(s, 0, 16);
    SCOPED_TRACE(trace);
    // A new arena per row keeps limits and handles of one row from affecting the next.
    Allocator a;
    // The handles are kept beside the list so that a blamed argument can be checked by identity,
    // not by its bytes.
    std::vector<NodePtr> args;
    for (const std::string& t : c.args) args.push_back(arg_node(a, t));
    NodePtr list = ops_test::list(a, args);
    Outcome o = ops_test::outcome(a, op_info(c.op).fn(a, list, c.max_cost));
    if (*c.error == 0) {
      // A failed ASSERT leaves the whole test, so later rows do not run; the EXPECT lines below
      // let the loop go on.
      ASSERT_TRUE(o.ok) << o.error;
      EXPECT_EQ(o.result, c.result);
      EXPECT_EQ(o.cost, c.cost);
    } else {
      ASSERT_FALSE(o.ok) << o.result;
      EXPECT_EQ(o.error, c.error);
      std::string node = c.error_node;
      // The index is parsed only when neither word matches, as stoul would throw on them. With no
      // arguments the list is itself kNil, so nil and args then mean the same node.
      NodePtr want = node == "nil" ? kNil : node == "args" ? list : args[std::stoul(node)];
      EXPECT_EQ(o.error_node, want);
    }
  }
}

// Watches heap_size, the count of atom bytes, around the calls: substr must leave it unchanged,
// and concat must grow it by the length of its result only.
TEST(OpsString, SubstrSharesBytesAndConcatAllocatesOnce) {
  Allocator a;
  NodePtr s = ops_test::atom(a, "0102030405");
  size_t heap = a.heap_size();
  auto r = op_substr(a, ops_test::list(a, {s, ops_test::atom(a, "01"), ops_test::atom(a, "04")}), kUnlimited);
  ASSERT_TRUE(r.ok());
  heap = a.heap_size();  // the index atoms were made above
  // The empty index atom stands for start 0 and adds no bytes to the heap, so building it inside
  // the measured span does not disturb the comparison.
  r = op_substr(a, ops_test::list(a, {s, ops_test::atom(a, "")}), kUnlimited);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(a.heap_size(), heap);

  // Over budget: nothing is copied.
  std::vector<NodePtr> parts(20, s);
  // Twenty references to the same five-byte atom make concat read 100 bytes. The list itself takes
  // pairs, not heap bytes.
  NodePtr args = ops_test::list(a, parts);
  heap = a.heap_size();
  // One below the full cost of 142 + 2700 + 1300 = 4142. The running checks count only 3 per byte,
  // at most 3142 here, so they all pass and the comparison with the full cost is what fails.
  auto over = op_concat(a, args, 142 + 135 * 20 + 13 * 100 - 1);
  EXPECT_FALSE(over.ok());
  EXPECT_EQ(a.heap_size(), heap);
  // A budget equal to the cost is enough.
  auto fits = op_concat(a, args, 142 + 135 * 20 + 13 * 100);
  ASSERT_TRUE(fits.ok());
  EXPECT_EQ(a.atom_len(fits->node), 100u);
  // Growth of exactly 100 bytes shows that no partial results were stored on the way.
  EXPECT_EQ(a.heap_size(), heap + 100);
}

}  // namespace
}  // namespace veriz
