/*
 * Pins down how validation errors are numbered, named and derived from machine errors, and how the
 * list accessors report malformed nodes. The accessor tests build their input with
 * test_tree::build and compare whole errors where the offending node matters, not just the code.
 */
#include <gtest/gtest.h>

#include "tree_builder.h"
#include "zarn/consensus/validation_error.h"

namespace zarn::consensus {
namespace {

// The external numbers are what nodes of the network compare; check every one, by position.
TEST(ValidationError, ExternalNumbersByPosition) {
  // The index is the enumerator's value, so inserting or moving a code shifts every later
  // position. Numbers repeat (positions 3 to 11 all give 10), so a number does not identify its
  // code.
  const uint32_t expected[] = {117, 124, 16, 10, 10, 10, 10, 10, 10, 10, 10,  10,  14,  13,  128,
                               129, 130, 131, 15, 105, 116, 138, 139, 115, 114, 11,  12,  12,  132, 133,
                               48,  4,   5,   23, 20,  134, 135, 136, 137, 140, 141, 142, 143, 144};
  ASSERT_EQ(kErrorCodeCount, 44u);
  // Must stop the test on a mismatch, as the loop below indexes the table up to kErrorCodeCount.
  ASSERT_EQ(std::size(expected), kErrorCodeCount);
  for (size_t i = 0; i < kErrorCodeCount; ++i) {
    EXPECT_EQ(to_u32(static_cast<ErrorCode>(i)), expected[i]) << "position " << i;
  }
  // The table checks numbers without names; these two lines tie names to positions, 33 (number 23)
  // and the last, 43 (number 144).
  EXPECT_EQ(static_cast<int>(ErrorCode::CostExceeded), 33);
  EXPECT_EQ(static_cast<int>(ErrorCode::TooManyAnnouncements), 43);
}

TEST(ValidationError, NamesAndDisplay) {
  EXPECT_EQ(error_code_name(ErrorCode::AssertMyPuzzlehashFailed), "AssertMyPuzzlehashFailed");
  EXPECT_EQ(error_code_name(ErrorCode::GeneratorRuntimeError), "GeneratorRuntimeError");
  EXPECT_EQ(error_code_name(ErrorCode::TooManyAnnouncements), "TooManyAnnouncements");
  // The node, here -7, does not show in the text.
  EXPECT_EQ(ValidationErr(-7, ErrorCode::DoubleSpend).display(), "validation error: DoubleSpend");
}

TEST(ValidationError, FromEvalErrMatchesExactText) {
  // Near misses in spacing, case and length must all fall back to GeneratorRuntimeError, so
  // rewording the machine's message would change the resulting code.
  struct Case {
    const char* message;
    ErrorCode code;
  } cases[] = {
      {"cost exceeded", ErrorCode::CostExceeded},
      {"cost exceeded ", ErrorCode::GeneratorRuntimeError},
      {"Cost exceeded", ErrorCode::GeneratorRuntimeError},
      {"cost exceede", ErrorCode::GeneratorRuntimeError},
      {"path into atom", ErrorCode::GeneratorRuntimeError},
      {"", ErrorCode::GeneratorRuntimeError},
  };
  for (const Case& c : cases) {
    const ValidationErr e = ValidationErr::from_eval_err(veriz::EvalErr(5, c.message));
    EXPECT_EQ(e.code, c.code) << c.message;
    EXPECT_EQ(e.node, 5) << "the machine error's node is kept";
  }
  EXPECT_EQ(ValidationErr::from_deserialize_error(0), ValidationErr(veriz::kNil, ErrorCode::GeneratorRuntimeError));
}

TEST(ValidationError, ListAccessors) {
  veriz::Allocator a;
  // One zero byte is an atom of length 1, hence not nil, and cannot end a list.
  const NodePtr zero = test_tree::build(a, "0x00");
  const NodePtr list = test_tree::build(a, "(1 2)");

  auto end = list_next(a, veriz::kNil);
  ASSERT_TRUE(end.ok());
  EXPECT_FALSE(end->has_value());
  // Nil ends a list with an empty optional, while another atom in that place is an error naming
  // that atom.
  auto bad_end = list_next(a, zero);
  ASSERT_FALSE(bad_end.ok());
  EXPECT_EQ(bad_end.error(), ValidationErr(zero, ErrorCode::InvalidCondition));
  auto step = list_next(a, list);
  ASSERT_TRUE(step.ok() && step->has_value());
  EXPECT_EQ((*step)->first, a.node_view(list).first);

  EXPECT_EQ(list_first(a, zero).error(), ValidationErr(zero, ErrorCode::InvalidCondition));
  // Unlike list_next, list_rest treats nil as an error, since there is no pair to take apart.
  EXPECT_EQ(list_rest(a, veriz::kNil).error(), ValidationErr(veriz::kNil, ErrorCode::InvalidCondition));
  // The caller chooses the code reported for a pair.
  EXPECT_EQ(expect_atom(a, list, ErrorCode::InvalidPubkey).error(), ValidationErr(list, ErrorCode::InvalidPubkey));
  EXPECT_TRUE(expect_nil(a, veriz::kNil).ok());
  EXPECT_EQ(expect_nil(a, zero).error().code, ErrorCode::InvalidCondition);
  EXPECT_EQ(expect_nil(a, list).error().code, ErrorCode::InvalidCondition);
}

}  // namespace
}  // namespace zarn::consensus
