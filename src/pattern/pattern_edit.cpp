/*
 * Edits a postfix expression in place, with stackDepth as the number of values its tokens leave: a
 * term adds one, an operator joins two into one, and NOT changes nothing. Adding and taking back
 * tokens keep that count in line with them.
 */
#include "pattern/pattern_edit.h"

namespace kiplex {

namespace {

const char kTooComplex[] = " Pattern too complex! ";
const char kTooManyOperations[] = " Too many logical operations! ";

}  // namespace

std::string CanAddTerm(const Pattern& p) { return p.tokenCount >= kMaxTerms ? kTooComplex : ""; }

void AddTerm(Pattern& p, const std::vector<int>& fields, std::string_view text) {
  // CanAddTerm must have returned "" first, since nothing here tests for room.
  const int t = ++p.termCount;
  p.tokens[++p.tokenCount] = static_cast<int8_t>(t);
  int n = 0;
  for (int f : fields)
    if (n < kTermFields) p.fieldLists[t][++n] = static_cast<uint8_t>(f);
  p.fieldCounts[t] = static_cast<uint8_t>(n);
  p.SetTerm(t, text);
  ++p.stackDepth;
  p.on = true;
}

std::string AddOperator(Pattern& p, int8_t op) {
  if (p.stackDepth < 2) return kTooManyOperations;
  if (p.tokenCount >= kMaxTerms) return kTooComplex;
  p.tokens[++p.tokenCount] = op;
  --p.stackDepth;
  return "";
}

std::string AddNot(Pattern& p) {
  if (p.stackDepth == 0) return kTooManyOperations;
  // A depth above 0 means that there is a last token to look at.
  if (p.tokens[p.tokenCount] == kTokenNot) {
    --p.tokenCount;
    return "";
  }
  if (p.tokenCount >= kMaxTerms) return kTooComplex;
  p.tokens[++p.tokenCount] = kTokenNot;
  return "";
}

void RemoveLastToken(Pattern& p) {
  if (p.tokenCount == 0) return;
  const int8_t token = p.tokens[p.tokenCount--];
  // AddTerm numbers terms in token order, so taking back a term frees the highest number.
  if (token > 0) {
    --p.termCount;
    --p.stackDepth;
  } else if (token == kTokenAnd || token == kTokenOr) {
    ++p.stackDepth;
  }
}

void ClearPattern(Pattern& p) {
  p.tokenCount = p.termCount = p.stackDepth = 0;
  p.on = false;
}

void SwitchPattern(Pattern& p) { p.on = p.tokenCount > 0 && !p.on; }

bool Incomplete(const Pattern& p) { return p.stackDepth > 1; }

}  // namespace kiplex
