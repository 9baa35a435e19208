/*
 * Checks the edits that build a pattern token by token, with each operator placed after its
 * values. Adding or removing a token must keep the counts of tokens and terms and the stack depth
 * in agreement. AddNot and AddOperator answer with a message when they refuse and with an empty
 * string when they succeed.
 */
#include "pattern/pattern_edit.h"

#include <gtest/gtest.h>

namespace kiplex {
namespace {

Pattern WithTerms(int n) {
  Pattern p;
  for (int i = 0; i < n; ++i) AddTerm(p, {1}, "t" + std::to_string(i));
  return p;
}

TEST(PatternEdit, TwentyFiveTokensAreTheMostButANotMayStillBeTakenBack) {
  Pattern p = WithTerms(24);
  EXPECT_EQ(AddNot(p), "");
  ASSERT_EQ(p.tokenCount, 25);
  EXPECT_EQ(CanAddTerm(p), " Pattern too complex! ");
  EXPECT_EQ(AddOperator(p, kTokenAnd), " Pattern too complex! ");
  EXPECT_EQ(AddNot(p), "");  // the two NOTs cancel
  EXPECT_EQ(p.tokenCount, 24);
  AddTerm(p, {1}, "last");
  // The last token is now a term, so there is no NOT to cancel and no room for a new one.
  EXPECT_EQ(AddNot(p), " Pattern too complex! ");
  EXPECT_EQ(p.tokenCount, 25);
  EXPECT_EQ(p.stackDepth, 25);
}

TEST(PatternEdit, OperatorsNeedTheirValues) {
  Pattern p;
  EXPECT_EQ(AddNot(p), " Too many logical operations! ");
  p = WithTerms(1);
  EXPECT_EQ(AddOperator(p, kTokenOr), " Too many logical operations! ");
  EXPECT_EQ(p.tokenCount, 1);
}

TEST(PatternEdit, TakingTokensBackRestoresTheCounts) {
  Pattern p = WithTerms(2);
  ASSERT_EQ(AddOperator(p, kTokenOr), "");
  ASSERT_EQ(AddNot(p), "");
  // Taking back the NOT leaves the depth at 1, and taking back the OR releases its two values, so
  // the depth rises to 2. The final row repeats the removal on an empty pattern, which must change
  // nothing.
  const struct {
    int tokens, terms, depth;
  } after[] = {{3, 2, 1}, {2, 2, 2}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}};
  for (const auto& a : after) {
    RemoveLastToken(p);
    EXPECT_EQ(p.tokenCount, a.tokens);
    EXPECT_EQ(p.termCount, a.terms);
    EXPECT_EQ(p.stackDepth, a.depth);
  }
}

TEST(PatternEdit, ATermKeepsAtMost36FieldsAndSwitchesThePatternOn) {
  Pattern p;
  std::vector<int> fields(37);
  for (int i = 0; i < 37; ++i) fields[i] = i;
  AddTerm(p, fields, "x");
  // Terms and list positions count from 1. Of the fields 0 to 36 the first 36 are kept, so
  // position 36 holds field 35.
  EXPECT_EQ(p.fieldCounts[1], 36);
  EXPECT_EQ(p.fieldLists[1][36], 35);
  EXPECT_TRUE(p.on);
  SwitchPattern(p);
  EXPECT_FALSE(p.on);
  ClearPattern(p);
  SwitchPattern(p);
  EXPECT_FALSE(p.on);  // never on without tokens
}

}  // namespace
}  // namespace kiplex
