#include "store/find_filter.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bib/line_text.h"
#include "bib/tex_text.h"

namespace kiplex {

namespace {

bool IsLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool IsAsciiWord(unsigned char c) { return IsLetter(c) || (c >= '0' && c <= '9'); }

// The letters of the folded text, as the find filter compares them.
std::u32string LettersOf(std::string_view text) {
  std::u32string out;
  for (char32_t c : FoldText(DecodeTex(text)))
    if (IsWordChar(c)) out.push_back(c);
  return out;
}

// The names of the special letters, and of the accents written as letters.
bool IsAccentLetter(std::string_view word) {
  return word.size() == 1 && std::strchr("uvHckr", word[0]) != nullptr;
}

// The letters one piece of the bytes at `at` makes: a control word, a
// control symbol, a byte or a UTF-8 character. Appends them to `out` and
// returns the bytes used.
size_t Produce(std::string_view b, size_t at, std::u32string& out) {
  const unsigned char c = static_cast<unsigned char>(b[at]);
  if (c == '\\' && at + 1 < b.size()) {
    const unsigned char d = static_cast<unsigned char>(b[at + 1]);
    if (!IsLetter(d)) {
      if (d >= '0' && d <= '9') out.push_back(d);
      return d < 0x80 ? 2 : 1;
    }
    size_t j = at + 1;
    while (j < b.size() && IsLetter(static_cast<unsigned char>(b[j]))) ++j;
    const std::string_view word = b.substr(at + 1, j - at - 1);
    if (IsAccentLetter(word)) return j - at;
    if (const char32_t letter = SpecialLetter(word)) {
      FoldChar(letter, out);
    } else {
      for (unsigned char l : word) out.push_back(l | 0x20);
    }
    return j - at;
  }
  if (c < 0x80) {
    if (IsAsciiWord(c)) out.push_back(IsLetter(c) ? (c | 0x20) : c);
    return 1;
  }
  std::u32string folded;
  const size_t used = FoldCharAt(b, at, folded);
  for (char32_t f : folded)
    if (IsWordChar(f)) out.push_back(f);
  return used;
}

}  // namespace

FindFilter::FindFilter(const FindText& text) : text_(text), letters_(text.Letters()) {
  usable_ = !letters_.empty();
  if (!usable_) return;
  const std::u32string& folded = text.Folded();
  for (size_t k = 0; k + 1 < folded.size(); ++k)
    if (IsWordChar(folded[k])) {
      adjacent_ = IsWordChar(folded[k + 1]);
      break;
    }
  // A raw value may name a macro whose text holds the letters.
  auto holds = [&](std::string_view shown) {
    return LettersOf(shown).find(letters_) != std::u32string::npos;
  };
  for (const auto& [name, value] : StringMacros.text)
    if (holds(value)) macroNames_.push_back(name);
  for (const char* month : {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct",
                            "nov", "dec"})
    if (holds(MonthText(month))) macroNames_.push_back(month);
  if (macroNames_.size() > 16) usable_ = false;
}

// Whether the letters made from the bytes at i on begin with the text's
// letters, or run to the end of the bytes while they agree. A letter inside a control
// word is read from the word's backslash, any letter of it a start.
FindFilter::Begins FindFilter::MayStartAt(std::string_view b, size_t i) const {
  size_t from = i;
  if (IsLetter(static_cast<unsigned char>(b[i]))) {
    size_t q = i;
    while (q > 0 && i - q < 32 && IsLetter(static_cast<unsigned char>(b[q - 1]))) --q;
    if (q > 0 && b[q - 1] == '\\') from = q - 1;
  }
  if (from == i && IsAsciiWord(static_cast<unsigned char>(b[i]))) {
    // Plain letters and digits in a row make themselves: a difference
    // among them decides at once.
    size_t m = 0, j = i;
    for (; m < letters_.size() && j < b.size(); ++m, ++j) {
      const unsigned char c = static_cast<unsigned char>(b[j]);
      if (!IsAsciiWord(c)) break;
      if ((IsLetter(c) ? (c | 0x20) : c) != letters_[m]) return Begins::kNo;
    }
    if (m == letters_.size()) return Begins::kYes;
    if (j >= b.size()) return Begins::kRunsOff;
    // Past blanks, punctuation and braces the next letter or digit makes
    // itself too, unless a backslash or a UTF-8 byte comes first.
    size_t k = j;
    while (k < b.size()) {
      const unsigned char c = static_cast<unsigned char>(b[k]);
      if (IsAsciiWord(c) || c == '\\' || c >= 0x80) break;
      ++k;
    }
    if (k < b.size() && IsAsciiWord(static_cast<unsigned char>(b[k]))) {
      const unsigned char c = static_cast<unsigned char>(b[k]);
      if ((IsLetter(c) ? (c | 0x20) : c) != letters_[m]) return Begins::kNo;
    }
  }
  std::u32string& made = made_;
  made.clear();
  size_t at = from;
  while (made.empty() && at < b.size()) at += Produce(b, at, made);
  const bool plain = from == i && IsAsciiWord(static_cast<unsigned char>(b[i]));
  const size_t starts = plain ? std::min<size_t>(made.size(), 1) : made.size();
  for (size_t o = 0; o < starts; ++o) {
    size_t m = 0;
    for (; m < letters_.size(); ++m) {
      while (o + m >= made.size() && at < b.size()) at += Produce(b, at, made);
      if (o + m >= made.size()) return Begins::kRunsOff;
      if (made[o + m] != letters_[m]) break;
    }
    if (m == letters_.size()) return Begins::kYes;
  }
  return Begins::kNo;
}

void FindFilter::Passed(std::string_view bytes) {
  if (seen_ || !usable_) {
    seen_ = true;
    return;
  }
  if (!tail_.empty()) {
    // A start near the end of the bytes before: looked at again with the
    // first of these bytes behind it.
    std::string joined;
    joined.swap(tail_);
    const size_t starts = joined.size();
    joined.append(bytes.substr(0, std::min<size_t>(bytes.size(), kTailLimit)));
    Scan(joined, starts);
    if (seen_) return;
    if (!tail_.empty() && bytes.size() > kTailLimit) {
      seen_ = true;  // the start runs on too far to follow
      return;
    }
    if (!tail_.empty()) return;  // these bytes are in the tail already
  }
  for (const std::string& name : macroNames_)
    if (LowerAscii(bytes).find(name) != std::string::npos) {
      seen_ = true;
      return;
    }
  Scan(bytes, bytes.size());
}

void FindFilter::Scan(std::string_view bytes, size_t starts) {
  const char32_t first = letters_[0];
  const char32_t second = letters_.size() > 1 ? letters_[1] : 0;
  const bool firstAscii = first < 0x80, secondAscii = second != 0 && second < 0x80;
  const bool foldFirst = firstAscii && IsLetter(static_cast<unsigned char>(first));
  const bool foldSecond = secondAscii && IsLetter(static_cast<unsigned char>(second));
  // A backslash can begin the text only when its first letter can come
  // from a special letter's name.
  const bool slashes = firstAscii && std::strchr("soalij", static_cast<char>(first)) != nullptr;
  const char* p = bytes.data();
  const size_t n = bytes.size();
  size_t tailFrom = n;
  const bool adjacent = adjacent_;
  // A candidate: a backslash, a byte that may begin a UTF-8 character, or
  // the first letter before the second one or before what may stand
  // between them: when the text has them side by side, only braces, a
  // backslash or a UTF-8 byte (something that shows as nothing), else
  // anything but a letter or digit.
  auto between = [&](unsigned char d) {
    return adjacent ? (d == '{' || d == '}' || d == '\\' || d >= 0x80) : !IsAsciiWord(d);
  };
  auto candidate = [&](size_t i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c >= 0xC0) return true;
    if (c == '\\') {
      if (!slashes) return false;
      // A special letter's name (its blanks swallowed after it) is read from
      // its backslash; other commands are met at their letters.
      size_t j = i + 1;
      while (j < n && j - i <= 3 && IsLetter(static_cast<unsigned char>(p[j]))) ++j;
      return j > i + 1 && j <= i + 3 && std::strchr("sSoOaAlLij", p[i + 1]) &&
             SpecialLetter(bytes.substr(i + 1, j - i - 1)) != 0;
    }
    if (!firstAscii) return false;
    if ((foldFirst ? (c | 0x20) : c) != first) return false;
    if (i + 1 >= n || second == 0) return true;
    const unsigned char d = static_cast<unsigned char>(p[i + 1]);
    return between(d) || (secondAscii && (foldSecond ? (d | 0x20) : d) == second);
  };
  // True when the text is seen.
  auto look = [&](size_t at) {
    if (!candidate(at)) return false;
    switch (MayStartAt(bytes, at)) {
      case Begins::kYes: return true;
      case Begins::kRunsOff: tailFrom = std::min(tailFrom, at); return false;
      case Begins::kNo: return false;
    }
    return false;
  };
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: the first letter, a backslash or a byte that
  // may begin a UTF-8 character; candidate() tells the rest byte by byte.
  const __m128i caseBit = _mm_set1_epi8(foldFirst ? 0x20 : 0);
  const __m128i firstV = _mm_set1_epi8(static_cast<char>(firstAscii ? first : 0xFF));
  const __m128i slashV = _mm_set1_epi8(slashes ? '\\' : 0);
  const __m128i lead = _mm_set1_epi8(static_cast<char>(0xBF));
  for (; i + 16 <= starts; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // Bytes from 0xC0 up: their maximum with 0xBF is not 0xBF.
    const __m128i notLeads = _mm_cmpeq_epi8(_mm_max_epu8(x, lead), lead);
    const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(x, caseBit), firstV),
                                      _mm_cmpeq_epi8(x, slashV));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits)) |
                (static_cast<unsigned>(_mm_movemask_epi8(notLeads)) ^ 0xFFFFu);
    for (; mask != 0; mask &= mask - 1)
      if (look(i + static_cast<size_t>(__builtin_ctz(mask)))) {
        seen_ = true;
        return;
      }
  }
#endif
  for (; i < starts; ++i)
    if (look(i)) {
      seen_ = true;
      return;
    }
  if (tailFrom < n) tail_.assign(bytes.substr(tailFrom));
}

}  // namespace kiplex
