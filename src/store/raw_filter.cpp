#include "store/raw_filter.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bib/fields.h"
#include "store/wide_vectors.h"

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
    // Letters beyond ASCII fold their case by characters, not bytes.
    if (u >= 0x80 && p.ignoreCase) return false;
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

bool IsLowerLetter(char c) { return c >= 'a' && c <= 'z'; }

// The folded text stands in the bytes at `at`, letter case aside when asked.
bool StandsAt(const char* at, const std::string& needle, bool ignoreCase) {
  for (size_t k = 0; k < needle.size(); ++k) {
    char c = at[k];
    if (ignoreCase && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != needle[k]) return false;
  }
  return true;
}

#ifdef KIPLEX_WIDE_VECTORS
// The places from `i` on, thirty-two at a time while as many are left, as
// Contains looks at them sixteen at a time; true when the text stands at
// one. `i` is left at the first place not looked at.
__attribute__((target("avx2"))) bool WideContains(std::string_view hay, const std::string& needle,
                                                  bool ignoreCase, size_t starts, size_t& i) {
  const size_t m = needle.size();
  const char* p = hay.data();
  const __m256i firstCase = _mm256_set1_epi8(ignoreCase && IsLowerLetter(needle[0]) ? 0x20 : 0);
  const __m256i lastCase = _mm256_set1_epi8(ignoreCase && IsLowerLetter(needle[m - 1]) ? 0x20 : 0);
  const __m256i first = _mm256_set1_epi8(needle[0]), last = _mm256_set1_epi8(needle[m - 1]);
  for (; i + 32 <= starts; i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + m - 1));
    auto mask = static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a, firstCase), first),
                         _mm256_cmpeq_epi8(_mm256_or_si256(b, lastCase), last))));
    for (; mask != 0; mask &= mask - 1)
      if (StandsAt(p + i + static_cast<size_t>(__builtin_ctz(mask)), needle, ignoreCase))
        return true;
  }
  return false;
}
#endif

// The folded text occurs in the bytes, letter case aside when asked.
// Candidates are the places where its first and its last character both
// stand; sixteen places are looked at a time where the machine can.
bool Contains(std::string_view hay, const std::string& needle, bool ignoreCase) {
  const size_t m = needle.size();
  if (m == 0 || m > hay.size()) return m == 0;
  const char* p = hay.data();
  const size_t starts = hay.size() - m + 1;  // the places the text may stand at
  size_t i = 0;
#ifdef KIPLEX_WIDE_VECTORS
  if (HasWideVectors() && starts >= 32 + 16 && WideContains(hay, needle, ignoreCase, starts, i))
    return true;
#endif
#if defined(__SSE2__)
  // A letter is compared with its case bit set (0x20: "K" becomes "k");
  // other bytes it makes alike are told apart by the full comparison.
  const bool foldFirst = ignoreCase && IsLowerLetter(needle[0]);
  const bool foldLast = ignoreCase && IsLowerLetter(needle[m - 1]);
  const __m128i caseBit = _mm_set1_epi8(0x20), none = _mm_setzero_si128();
  const __m128i first = _mm_set1_epi8(needle[0]), last = _mm_set1_epi8(needle[m - 1]);
  auto sixteen = [&](size_t at) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + m - 1));
    a = _mm_or_si128(a, foldFirst ? caseBit : none);
    b = _mm_or_si128(b, foldLast ? caseBit : none);
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    for (; mask != 0; mask &= mask - 1)
      if (StandsAt(p + at + static_cast<size_t>(__builtin_ctz(mask)), needle, ignoreCase))
        return true;
    return false;
  };
  if (starts >= 16) {
    for (; i + 16 <= starts; i += 16)
      if (sixteen(i)) return true;
    // The last places, in sixteen that overlap those looked at.
    return i < starts && sixteen(starts - 16);
  }
#endif
  for (; i < starts; ++i)
    if (StandsAt(p + i, needle, ignoreCase)) return true;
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
    checkedTerms_[checkedCount_++] = t;
    std::string& text = folded_[t];
    text.assign(pattern.Term(t));
    if (pattern.ignoreCase)
      for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
}

void RawFilter::Passed(std::string_view bytes) {
  if ((seen_ & checked_) == checked_) return;
  for (int k = 0; k < checkedCount_; ++k) {
    const int t = checkedTerms_[k];
    const uint32_t bit = 1u << t;
    if (!(seen_ & bit) && Contains(bytes, folded_[t], pattern_.ignoreCase)) seen_ |= bit;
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
