// The search pattern: terms (a text looked for in a list of fields) combined
// in postfix order with AND, OR and NOT, with its On and IgnoreCase
// switches, and the test of an entry against it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bib/fields.h"

namespace kiplex {

struct Entry;

constexpr int kMaxTerms = 25;    // also the most tokens
constexpr int kTermFields = 36;  // fields a term may list
constexpr int8_t kTokenOr = -1, kTokenAnd = -2, kTokenNot = -3;

struct Pattern {
  int8_t tokens[kMaxTerms + 1] = {};        // 1..tokenCount: a term number or an operator
  uint8_t fieldCounts[kMaxTerms + 1] = {};  // by term number
  // By term number: a short string, byte 0 its length, bytes 1..255 the text.
  // Bytes past the length are kept as they are (they are saved with the record).
  uint8_t terms[kMaxTerms + 1][256] = {};
  // By term number, places 1..36: 0 = the entry name, k = declared field k.
  uint8_t fieldLists[kMaxTerms + 1][kTermFields + 1] = {};
  uint8_t tokenCount = 0;
  uint8_t termCount = 0;
  uint8_t stackDepth = 0;  // values the tokens leave: 1 complete, 0 empty
  bool on = false;
  bool ignoreCase = true;  // case is not respected

  std::string_view Term(int t) const {
    return std::string_view(reinterpret_cast<const char*>(terms[t] + 1), terms[t][0]);
  }
  // Sets the text of term t (cut to 255 characters).
  void SetTerm(int t, std::string_view text);
};

// Whether the entry satisfies the pattern; true when it is off or empty.
bool MatchPattern(const Entry& entry, const Pattern& pattern);
// The fields whose values MatchPattern looks at (the entry name aside).
FieldSet FieldsOfPattern(const Pattern& pattern);

}  // namespace kiplex
