/*
 * Scans and rewrites text byte by byte: searching for a few characters, dropping or trimming
 * blanks, folding ASCII case, counting braces and reading numbers. The functions share no state,
 * and those that change text return a new string.
 */
#include "bib/line_text.h"

#include <cstdint>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kiplex {

size_t FindAny(std::string_view text, std::string_view set, size_t from) {
  if (from >= text.size()) return std::string_view::npos;
  size_t i = from;
#if defined(__SSE2__)
  constexpr size_t kMostAtOnce = 4;
  if (set.size() <= kMostAtOnce) {
    __m128i wanted[kMostAtOnce];
    for (size_t k = 0; k < set.size(); ++k) wanted[k] = _mm_set1_epi8(set[k]);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    // Only full blocks of sixteen are loaded, so nothing past the end of the text is read; the
    // remaining bytes fall to the plain loop below, as does a set of more than four characters.
    for (; i + 16 <= text.size(); i += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      __m128i hits = _mm_setzero_si128();
      for (size_t k = 0; k < set.size(); ++k)
        hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, wanted[k]));
      const int mask = _mm_movemask_epi8(hits);
      // Bit k of the mask stands for byte i + k, so the lowest set bit is the earliest hit,
      // whichever character of the set it is.
      if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
  }
#endif
  for (; i < text.size(); ++i)
    for (char c : set)
      if (text[i] == c) return i;
  return std::string_view::npos;
}

std::string RemoveBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string TrimLeadingBlanks(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  return std::string(text.substr(start));
}

std::string TrimTrailingBlanks(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

std::string TabsToBlanks(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\t') c = ' ';
  return out;
}

int BraceBalance(std::string_view text) {
  int balance = 0;
  // Only the net count is kept, so "}{" gives 0 just as "{}" does, and escaped braces count too.
  for (char c : text) balance += (c == '{') - (c == '}');
  return balance;
}

bool ParseWholeNumber(std::string_view text, long long& value) {
  size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  if (at == text.size()) return false;
  long long n = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return false;
    n = n * 10 + (text[at] - '0');
    // Testing after each digit keeps n from overflowing. 2147483648 passes here because with a
    // minus sign it still fits in 32 bits; without one the test after the loop refuses it.
    if (n > std::numeric_limits<int32_t>::max() + 1LL) return false;
  }
  n = negative ? -n : n;
  if (n > std::numeric_limits<int32_t>::max()) return false;
  value = n;
  return true;
}

int32_t EntryNumberOf(std::string_view digits) {
  int64_t value = 0;
  for (char c : digits) {
    // Reading stops at the first character that is no digit: "12a" gives 12, and an empty text
    // gives 0.
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(value);
}

std::string EntryCount(int64_t count) {
  return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

}  // namespace kiplex
