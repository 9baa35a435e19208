#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/next_token.h"

namespace kiplex {
namespace {

struct TokenCase {
  const char* source;
  const char* delimiters;
  int start;
  std::vector<std::string> tokens;  // every token until the position is 0
  std::vector<int> positions;       // the position after each token
};

TEST(NextToken, SplitsAtRunsOfDelimitersAndEndsWithPositionZero) {
  const TokenCase cases[] = {
      {"a,b", ",", 1, {"a", "b"}, {3, 0}},
      {",,a,,b,,", ",", 0, {"a", "b", ""}, {5, 8, 0}},  // 0 counts as 1; trailing run gives ""
      {"a,", ",", 1, {"a", ""}, {3, 0}},                // delimiter at the end
      {"", ",", 1, {""}, {0}},
      {"abc", ",", 4, {""}, {0}},  // beyond the end
      {"abc", ",", 9, {""}, {0}},
      {"a b=c", "", 3, {"b=c"}, {0}},  // no delimiters: the rest
      {"key = value", "= ", 1, {"key", "value"}, {5, 0}},
      {",,,", ",", 1, {""}, {0}},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.source);
    int position = c.start;
    for (size_t i = 0; i < c.tokens.size(); ++i) {
      EXPECT_EQ(NextToken(c.source, c.delimiters, position), c.tokens[i]) << "token " << i;
      EXPECT_EQ(position, c.positions[i]) << "token " << i;
    }
  }
}

}  // namespace
}  // namespace kiplex
