#include "store/raw_filter.h"

#include <cstring>

#include "bib/fields.h"

namespace kiplex {

namespace {

bool Checkable(const Pattern& p, int t) {
  const std::string_view text = p.Term(t);
  if (text.empty()) return false;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Blanks join a value's lines; "@" marks a raw value; the escape codec
    // turns hidden escapes into backslashes, braces, "%" and quotes.
    if (u < 0x20 || std::strchr(" @\\{}%\"", c)) return false;
  }
  const int fields = p.fieldCounts[t] <= kTermFields ? p.fieldCounts[t] : kTermFields;
  if (fields == 0) return false;
  for (int j = 1; j <= fields; ++j) {
    const int f = p.fieldLists[t][j];
    // The entry name loses its blanks; a number field compares numbers.
    if (f < 1 || f > Fields.declaredCount || Fields.decl[f].num) return false;
  }
  return true;
}

// The folded text occurs in the bytes, letter case aside when asked. The
// first character is looked for with memchr, in both cases of a letter.
bool Contains(std::string_view hay, const std::string& needle, bool ignoreCase) {
  const size_t m = needle.size();
  if (m > hay.size()) return false;
  const char* const end = hay.data() + hay.size() - m + 1;  // past the last start
  const char lower = needle[0];
  const bool fold = ignoreCase && lower >= 'a' && lower <= 'z';
  const char upper = fold ? static_cast<char>(lower - 32) : lower;
  auto find = [end](const char* from, char c) {
    const void* hit = from < end ? std::memchr(from, c, static_cast<size_t>(end - from)) : nullptr;
    return hit ? static_cast<const char*>(hit) : end;
  };
  const char* nextLower = find(hay.data(), lower);
  const char* nextUpper = fold ? find(hay.data(), upper) : end;
  while (nextLower < end || nextUpper < end) {
    const char* at = nextLower < nextUpper ? nextLower : nextUpper;
    size_t k = 1;
    while (k < m) {
      char c = at[k];
      if (ignoreCase && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      if (c != needle[k]) break;
      ++k;
    }
    if (k == m) return true;
    if (at == nextLower) nextLower = find(at + 1, lower);
    else nextUpper = find(at + 1, upper);
  }
  return false;
}

// Three values: false, may hold, true.
enum class Tri { kFalse, kMaybe, kTrue };

Tri Not(Tri a) {
  return a == Tri::kFalse ? Tri::kTrue : a == Tri::kTrue ? Tri::kFalse : Tri::kMaybe;
}
Tri And(Tri a, Tri b) {
  if (a == Tri::kFalse || b == Tri::kFalse) return Tri::kFalse;
  return a == Tri::kTrue && b == Tri::kTrue ? Tri::kTrue : Tri::kMaybe;
}
Tri Or(Tri a, Tri b) {
  if (a == Tri::kTrue || b == Tri::kTrue) return Tri::kTrue;
  return a == Tri::kFalse && b == Tri::kFalse ? Tri::kFalse : Tri::kMaybe;
}

}  // namespace

RawFilter::RawFilter(const Pattern& pattern) : pattern_(pattern) {
  if (!pattern.on || pattern.tokenCount == 0) return;
  for (int t = 1; t <= kMaxTerms; ++t) {
    if (!Checkable(pattern, t)) continue;
    checked_ |= 1u << t;
    std::string& text = folded_[t];
    text.assign(pattern.Term(t));
    if (pattern.ignoreCase)
      for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  usable_ = checked_ != 0;
}

void RawFilter::Passed(std::string_view bytes) {
  if ((seen_ & checked_) == checked_) return;
  for (int t = 1; t <= kMaxTerms; ++t) {
    const uint32_t bit = 1u << t;
    if ((checked_ & bit) && !(seen_ & bit) && Contains(bytes, folded_[t], pattern_.ignoreCase))
      seen_ |= bit;
  }
}

// MatchPattern's walk over the tokens, with each term's value false when it
// is told from bytes and its text was not seen, else "may hold".
bool RawFilter::CannotMatch() const {
  const Pattern& p = pattern_;
  Tri stack[kMaxTerms + 1];
  int depth = 0;
  const int tokens = p.tokenCount <= kMaxTerms ? p.tokenCount : kMaxTerms;
  for (int i = 1; i <= tokens; ++i) {
    const int token = p.tokens[i];
    if (token >= 1 && token <= kMaxTerms) {
      const uint32_t bit = 1u << token;
      stack[depth++] = (checked_ & bit) && !(seen_ & bit) ? Tri::kFalse : Tri::kMaybe;
    } else if (token == kTokenNot) {
      if (depth < 1) return true;
      stack[depth - 1] = Not(stack[depth - 1]);
    } else if (token == kTokenAnd || token == kTokenOr) {
      if (depth < 2) return true;
      --depth;
      stack[depth - 1] = token == kTokenAnd ? And(stack[depth - 1], stack[depth])
                                            : Or(stack[depth - 1], stack[depth]);
    } else {
      return true;
    }
  }
  return depth == 0 || stack[depth - 1] == Tri::kFalse;
}

}  // namespace kiplex
