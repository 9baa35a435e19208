/*
 * Stores the terms of a search pattern and evaluates the pattern against an entry. MatchPattern
 * takes the tokens in postfix order over a stack of truth values: a term number pushes whether one
 * of the term's fields passes FieldTest, and the operators combine the values on top. FieldTest
 * compares as numbers where a num field and the term allow it, and otherwise looks for the term as
 * a substring. Token and field counts are clamped to the table limits before they are used as
 * bounds.
 */
#include "bib/pattern.h"

#include <cstring>

#include "bib/entry.h"
#include "bib/fields.h"
#include "bib/tex_text.h"
#include "text/text.h"

namespace kiplex {

void Pattern::SetTerm(int t, std::string_view text) {
  // The length goes into the single byte in front of the text, so 255 is the most it can hold;
  // longer text is cut.
  const size_t n = text.size() < 255 ? text.size() : 255;
  terms[t][0] = static_cast<uint8_t>(n);
  std::memcpy(terms[t] + 1, text.data(), n);
}

namespace {

inline char FoldWhen(char c, bool fold) {
  return fold && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The characters of a UTF-8 text in lower case.
std::u32string LowerText(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t ch;
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) ch = b, ++i;
    else i += NextCodePoint(text, i, &ch);
    out.push_back(LowerChar(ch));
  }
  return out;
}

bool HasNonAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

// The term text occurs in the value (folding both when asked). The whole
// value is searched, however long.
bool TextTest(std::string_view value, std::string_view term, bool fold) {
  if (term.empty()) return true;
  // A term with letters beyond ASCII has their case folded too (a value's
  // such letters never fold into ASCII ones, so an ASCII term needs none).
  if (fold && HasNonAscii(term))
    return LowerText(value).find(LowerText(term)) != std::u32string::npos;
  // Both sizes are unsigned, so without this test the subtraction below would wrap around for a
  // term longer than the value.
  if (term.size() > value.size()) return false;
  const char first = FoldWhen(term[0], fold);
  const size_t last = value.size() - term.size();
  for (size_t i = 0; i <= last; ++i) {
    if (FoldWhen(value[i], fold) != first) continue;
    size_t k = 1;
    while (k < term.size() && FoldWhen(value[i + k], fold) == FoldWhen(term[k], fold)) ++k;
    if (k == term.size()) return true;
  }
  return false;
}

// A decimal number with optional sign, fraction and exponent, the whole text.
bool ReadNumber(std::string_view s, double& out) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const size_t digitsFrom = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  // A digit must come before the point: "5." is a number, ".5" is not.
  if (i == digitsFrom) return false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const size_t expFrom = j;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
    if (j == expFrom) return false;
    i = j;
  }
  if (i != s.size()) return false;
  char buf[64];
  // strtod needs a closing zero, which a string_view does not promise, hence the copy; a text of
  // 64 characters or more counts as no number.
  if (s.size() >= sizeof buf) return false;
  std::memcpy(buf, s.data(), s.size());
  buf[s.size()] = '\0';
  out = std::strtod(buf, nullptr);
  return true;
}

// The numeric test of a num field: the term gives a number or a range
// ("1985-1990", "1985,1990", "1985 to 1990"). False in `made` when the term
// or the value is no number.
bool NumericTest(std::string_view value, std::string_view term, bool& made) {
  made = false;
  std::string_view tokens[3];
  int count = 0;
  size_t i = 0;
  // Three tokens are enough for a low end, a joining word and a high end. strchr also finds the
  // zero that closes its list, so the extra test of term[i] keeps a zero byte from passing as a
  // separator.
  while (count < 3) {
    while (i < term.size() && std::strchr(" ,-;", term[i]) && term[i]) ++i;
    if (i >= term.size()) break;
    const size_t from = i;
    while (i < term.size() && !(std::strchr(" ,-;", term[i]) && term[i])) ++i;
    tokens[count++] = term.substr(from, i - from);
  }
  double low, high, number;
  if (count == 0 || !ReadNumber(tokens[0], low)) return false;
  // In "1985 to 1990" the second token is no number, so the third gives the high end. With "1985"
  // alone, high becomes low and the range is that one number.
  if (count < 2 || !ReadNumber(tokens[1], high)) {
    if (count < 3 || !ReadNumber(tokens[2], high)) high = low;
  }
  if (!ReadNumber(value, number)) return false;
  made = true;
  // Both ends belong to the range; one typed backwards, such as "1990-1985", holds nothing.
  return low <= number && number <= high;
}

bool FieldTest(const Entry& entry, const Pattern& p, int term, int field) {
  const std::string_view text = p.Term(term);
  // Field number 0 stands for the entry's key.
  if (field == 0) return TextTest(entry.label, text, p.ignoreCase);
  // A missing field fails before the text test, so even an empty term, which TextTest finds in any
  // value, does not match it.
  if (!entry.Has(field)) return false;
  const std::string& value = entry.Value(field);
  if (field <= Fields.count && Fields.decl[field].num) {
    bool made;
    const bool result = NumericTest(value, text, made);
    // Once both sides are numbers the numeric result is final: the term "198" does not match the
    // value "1985", though it is a substring. If either is no number, the text test decides.
    if (made) return result;
  }
  return TextTest(value, text, p.ignoreCase);
}

int TokensUsed(const Pattern& p) { return p.tokenCount <= kMaxTerms ? p.tokenCount : kMaxTerms; }

int FieldsOfTerm(const Pattern& p, int term) {
  return p.fieldCounts[term] <= kTermFields ? p.fieldCounts[term] : kTermFields;
}

}  // namespace

FieldSet FieldsOfPattern(const Pattern& p) {
  FieldSet fields;
  for (int i = 1; i <= TokensUsed(p); ++i) {
    const int token = p.tokens[i];
    // Operator tokens name no fields. Field 0, the key, is left out below as well, since the set
    // is for real field numbers.
    if (token < 1 || token > kMaxTerms) continue;
    for (int j = 1; j <= FieldsOfTerm(p, token); ++j)
      if (p.fieldLists[token][j] >= 1 && p.fieldLists[token][j] <= kMaxFields)
        fields.set(p.fieldLists[token][j]);
  }
  return fields;
}

bool MatchPattern(const Entry& entry, const Pattern& p) {
  // A pattern that is off or has no tokens lets every entry through.
  if (!p.on || p.tokenCount == 0) return true;
  // Each token pushes at most one value and at most kMaxTerms tokens are read, so the stack cannot
  // overflow.
  bool stack[kMaxTerms + 1];
  int depth = 0;
  const int tokens = TokensUsed(p);
  for (int i = 1; i <= tokens; ++i) {
    const int token = p.tokens[i];
    if (token >= 1 && token <= kMaxTerms) {
      bool value = false;
      const int fields = FieldsOfTerm(p, token);
      for (int j = 1; j <= fields && !value; ++j)
        value = FieldTest(entry, p, token, p.fieldLists[token][j]);
      stack[depth++] = value;
    } else if (token == kTokenNot) {
      // An operator without enough operands makes the whole pattern fail to match rather than read
      // below the stack.
      if (depth < 1) return false;
      stack[depth - 1] = !stack[depth - 1];
    } else if (token == kTokenAnd || token == kTokenOr) {
      if (depth < 2) return false;
      // For the tokens 1, 2, and: depth drops from 2 to 1, and stack[0] becomes stack[0] &&
      // stack[1], the old top still being readable just above the new one.
      --depth;
      stack[depth - 1] = token == kTokenAnd ? (stack[depth - 1] && stack[depth])
                                            : (stack[depth - 1] || stack[depth]);
    } else {
      return false;
    }
  }
  // Only the top value decides; operands left beneath it by a missing operator are not looked at.
  return depth > 0 && stack[depth - 1];
}

}  // namespace kiplex
