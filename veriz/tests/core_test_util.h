// Helpers shared by the interpreter, dialect and operator tests: programs and values are written
// as serialized hex, and results are compared in the same form.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "veriz/allocator.h"
#include "veriz/serde.h"
#include "zarn/platform/hex.h"

namespace veriz::core_testing {

inline NodePtr parse(Allocator& a, std::string_view hex) {
  auto bytes = zarn::hex_decode(hex);
  if (!bytes) {
    ADD_FAILURE() << "bad hex " << hex;
    return kNil;
  }
  auto n = node_from_bytes(a, *bytes);
  if (!n.ok()) {
    ADD_FAILURE() << "unreadable program " << hex << ": " << n.error().display();
    return kNil;
  }
  return *n;
}

inline std::string to_hex(const Allocator& a, NodePtr n) {
  auto bytes = node_to_bytes(a, n);
  if (!bytes.ok()) return "<unwritable: " + bytes.error().display() + ">";
  return zarn::hex_encode(*bytes);
}

// What a run or an operator should give: a cost and a value, or an error text and its node.
struct Expect {
  uint64_t cost = 0;
  std::string value;  // serialized hex; empty when an error is expected
  std::string error;
  std::string error_node;  // serialized hex of the node the error points at
};

inline Expect ok(uint64_t cost, std::string value) { return {cost, std::move(value), {}, {}}; }
inline Expect err(std::string text, std::string node) { return {0, {}, std::move(text), std::move(node)}; }

inline void check_result(const Allocator& a, const EvalResult& r, const Expect& want, const std::string& what) {
  if (want.error.empty()) {
    ASSERT_TRUE(r.ok()) << what << ": unexpected error " << r.error().display() << " at "
                        << to_hex(a, r.error().node);
    EXPECT_EQ(r->cost, want.cost) << what;
    EXPECT_EQ(to_hex(a, r->node), want.value) << what;
  } else {
    ASSERT_FALSE(r.ok()) << what << ": expected \"" << want.error << "\", got cost " << r->cost << " value "
                         << to_hex(a, r->node);
    EXPECT_EQ(r.error().message, want.error) << what;
    EXPECT_EQ(to_hex(a, r.error().node), want.error_node) << what;
  }
}

}  // namespace veriz::core_testing
