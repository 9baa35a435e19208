// The editing steps of the pattern editor on the Pattern itself, apart from
// its screen: adding a term or an operator in postfix order, taking the last
// token back, clearing, and the two switches. A refused step leaves the
// pattern as it was and returns the error text to show.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bib/pattern.h"

namespace kiplex {

// Each returns "" when done, else the message of the refusal.
std::string CanAddTerm(const Pattern& p);  // room for one more token
// Appends term TermCount + 1 with the fields (at most 36 kept) and the text;
// the pattern is switched on.
void AddTerm(Pattern& p, const std::vector<int>& fields, std::string_view text);
std::string AddOperator(Pattern& p, int8_t op);  // kTokenAnd or kTokenOr
// NOT; a NOT right after a NOT takes that one back instead.
std::string AddNot(Pattern& p);
void RemoveLastToken(Pattern& p);
void ClearPattern(Pattern& p);
void SwitchPattern(Pattern& p);  // On/Off; always off without tokens
// The expression leaves more than one value: it cannot be used or saved.
bool Incomplete(const Pattern& p);

}  // namespace kiplex
