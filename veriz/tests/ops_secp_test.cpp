// ECDSA operators against signatures made by an independent signer (gen_secp_cases.py), with
// the key forms, signature ranges, low-s rule and error order; then budget and argument errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ops_test_util.h"

namespace veriz {
namespace {

using ops_test::atom;
using ops_test::list;
using ops_test::op_info;
using ops_test::Outcome;
using ops_test::outcome;

// Key, digest and signature are hex for atoms, and the error is the complete expected message,
// compared as a whole.
struct SecpCase {
  const char* op;
  const char* pubkey;
  const char* digest;
  const char* sig;
  const char* error;  // "" when the signature verifies
};

const SecpCase kSecpCases[] = {
#include "ops_secp_cases.inc"
};

TEST(OpsSecp, GeneratedCases) {
  for (const SecpCase& c : kSecpCases) {
    SCOPED_TRACE(std::string(c.op) + " key " + c.pubkey + " sig " + c.sig);
    const auto& info = op_info(c.op);
    // The cost is fixed per curve. It serves both as the limit and as the expected cost, so each
    // case also shows that a budget of exactly this size is enough.
    uint64_t cost = info.name == "op_secp256k1_verify" ? 1300000 : 1850000;
    Allocator a;
    NodePtr args = list(a, {atom(a, c.pubkey), atom(a, c.digest), atom(a, c.sig)});
    // Counted after the arguments are built, so that the comparison below sees only atoms added by
    // the operator.
    size_t atoms = a.atom_count();
    Outcome o = outcome(a, info.fn(a, args, cost));
    EXPECT_EQ(a.atom_count(), atoms);  // no node is made on any path
    if (*c.error == 0) {
      ASSERT_TRUE(o.ok) << o.error;
      EXPECT_EQ(o.result, "");
      EXPECT_EQ(o.cost, cost);
    } else {
      ASSERT_FALSE(o.ok);
      EXPECT_EQ(o.error, c.error);
      // These failures carry the whole argument list, while a pair in place of an atom is reported
      // as the pair itself, as the tests below check.
      EXPECT_EQ(o.error_node, args);
    }
  }
}

TEST(OpsSecp, ThroughRunProgramWithTheGate) {
  // The first generated case of each curve verifies; through the dispatcher with ENABLE_SECP_OPS.
  for (const char* op : {"op_secp256k1_verify", "op_secp256r1_verify"}) {
    const SecpCase* c = nullptr;
    // Looks for the first row of this curve that expects no error. The table is constant, so the
    // pointer stays valid after the loop.
    for (const SecpCase& k : kSecpCases)
      if (std::string(k.op) == op && *k.error == 0) {
        c = &k;
        break;
      }
    // Stops the test if the table has no verifying row for the curve; the lines below dereference
    // the pointer.
    ASSERT_NE(c, nullptr);
    Allocator a;
    const auto& info = op_info(op);
    Outcome o = ops_test::run_as_program(a, info, {atom(a, c->pubkey), atom(a, c->digest), atom(a, c->sig)},
                                         UINT64_MAX);
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(o.cost, info.name == "op_secp256k1_verify" ? 1300000u : 1850000u);
  }
}

TEST(OpsSecp, BudgetComesFirstThenArguments) {
  Allocator a;
  // The list is empty and the limit is one short, so two errors are possible. Cost wins, and with
  // one unit more the argument count is reported instead.
  auto r = op_secp256k1_verify(a, kNil, 1299999);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message, "cost exceeded");
  EXPECT_EQ(r.error().node, kNil);
  EXPECT_EQ(outcome(a, op_secp256k1_verify(a, kNil, 1300000)).error, "secp256k1_verify takes exactly 3 arguments");
  EXPECT_EQ(outcome(a, op_secp256r1_verify(a, kNil, 1849999)).error, "cost exceeded");
  NodePtr two = list(a, {kNil, kNil});
  EXPECT_EQ(outcome(a, op_secp256r1_verify(a, two, 1850000)).error, "secp256r1_verify takes exactly 3 arguments");

  NodePtr pair = list(a, {kOne});
  struct Case {
    std::vector<NodePtr> args;
    const char* k1;
    const char* r1;
  };
  // The second row has an unreadable key followed by two pairs. The key error must win, which
  // shows that the key is parsed before the digest and the signature are looked at.
  const Case cases[] = {
      {{pair, kNil, kNil}, "secp256k1_verify pubkey on list", "secp256r1_verify pubkey on list"},
      {{atom(a, "00"), pair, pair}, "secp256k1_verify pubkey is not valid", "secp256r1_verify pubkey is not valid"},
  };
  for (const Case& c : cases) {
    NodePtr args = list(a, c.args);
    auto k1 = op_secp256k1_verify(a, args, UINT64_MAX);
    auto r1 = op_secp256r1_verify(a, args, UINT64_MAX);
    EXPECT_EQ(outcome(a, k1).error, c.k1);
    EXPECT_EQ(outcome(a, r1).error, c.r1);
  }
  auto on_list = op_secp256k1_verify(a, list(a, {pair, kNil, kNil}), UINT64_MAX);
  EXPECT_EQ(on_list.error().node, pair);
}

// The pair errors for the digest and the signature need a valid key first.
TEST(OpsSecp, DigestAndSignatureOnList) {
  // Both curves start from a row that verifies, then one argument at a time is replaced by a pair,
  // so the pair is the only thing wrong.
  for (const char* op : {"op_secp256k1_verify", "op_secp256r1_verify"}) {
    const SecpCase* c = nullptr;
    for (const SecpCase& k : kSecpCases)
      if (std::string(k.op) == op && *k.error == 0) {
        c = &k;
        break;
      }
    ASSERT_NE(c, nullptr);
    Allocator a;
    const auto& info = op_info(op);
    // Error messages use the operator's name without its op_ prefix, so op_secp256k1_verify
    // becomes secp256k1_verify.
    std::string name = std::string(op).substr(3);
    NodePtr pair = list(a, {kOne});
    auto r = info.fn(a, list(a, {atom(a, c->pubkey), pair, atom(a, c->sig)}), UINT64_MAX);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, name + " msg on list");
    EXPECT_EQ(r.error().node, pair);
    r = info.fn(a, list(a, {atom(a, c->pubkey), atom(a, c->digest), pair}), UINT64_MAX);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message, name + " sig on list");
  }
}

// With the gate closed the opcodes are unknown operators of the same cost that verify nothing.
TEST(OpsSecp, GateClosedChargesTheSameCost) {
  for (const char* op : {"op_secp256k1_verify", "op_secp256r1_verify"}) {
    Allocator a;
    // A copy, so that clearing the flags closes the gate for this run only and leaves the entry
    // that op_info returns to other tests unchanged.
    ops_test::OpInfo closed = op_info(op);
    closed.flags = 0;
    // These one-byte atoms are no valid key, digest or signature, and with the gate open the key
    // would be refused. Success with an empty result therefore shows that the arguments were not
    // examined.
    Outcome o = ops_test::run_as_program(a, closed, {atom(a, "00"), atom(a, "01"), atom(a, "02")}, UINT64_MAX);
    ASSERT_TRUE(o.ok) << o.error;
    EXPECT_EQ(o.result, "");
    EXPECT_EQ(o.cost, std::string(op) == "op_secp256k1_verify" ? 1300000u : 1850000u);
  }
}

}  // namespace
}  // namespace veriz
