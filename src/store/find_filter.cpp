#include "store/find_filter.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bib/line_text.h"
#include "bib/tex_text.h"
#include "store/wide_vectors.h"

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

// How often each letter or digit stands in bibliography files, in bytes per
// thousand, either case: the anchor is put where candidates are fewest.
int Frequency(char32_t c) {
  static const int kLetters[26] = {40, 23, 18, 16, 46, 8, 15, 18, 32, 4, 5, 19, 14,
                                   32, 32, 15, 1, 30, 27, 51, 25, 3, 9, 4, 6, 1};
  static const int kDigits[10] = {9, 10, 8, 6, 4, 3, 3, 4, 4, 7};
  if (c >= 'a' && c <= 'z') return kLetters[c - 'a'];
  if (c >= '0' && c <= '9') return kDigits[c - '0'];
  return 0;
}
// Per thousand bytes: braces, backslashes and UTF-8 bytes together (what
// may stand between two letters side by side), and the bytes other than
// letters and digits (what may stand between two words).
constexpr int kBetweenLetters = 15, kBetweenWords = 400;

// The letters that special letters make: a backslash may begin them.
bool EndsSpecialLetter(char32_t c) { return c < 0x80 && std::strchr("soaelij", static_cast<char>(c)); }

#ifdef KIPLEX_WIDE_VECTORS
// Copies `size` bytes (at most 32) in two pieces of a fixed size that
// overlap, which the compiler turns into moves, not a call.
inline void CopyShort(char* to, const char* from, size_t size) {
  if (size >= 16) {
    std::memcpy(to, from, 16);
    std::memcpy(to + size - 16, from + size - 16, 16);
  } else if (size >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + size - 8, from + size - 8, 8);
  } else if (size >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + size - 4, from + size - 4, 4);
  } else {
    for (size_t k = 0; k < size; ++k) to[k] = from[k];
  }
}

// The anchor as the 32-byte search compares it (see ScanAnchors).
struct WideAnchor {
  char first, second;
  bool foldFirst, foldSecond, slashes, pair, together;
};

// Calls `look` with each place from `i` on that the 16-byte search of
// ScanAnchors would hand it too (the same test on 32 bytes at a time); true
// as soon as `look` is.
template <bool kPair, bool kTogether, typename Look>
__attribute__((target("avx2"))) bool WideAnchorsOf(const char* p, size_t n, size_t& i,
                                                   const WideAnchor& a, Look& look) {
  const __m256i caseBit = _mm256_set1_epi8(a.foldFirst ? 0x20 : 0);
  const __m256i firstV = _mm256_set1_epi8(a.first);
  const __m256i caseBit2 = _mm256_set1_epi8(a.foldSecond ? 0x20 : 0);
  const __m256i secondV = _mm256_set1_epi8(a.second);
  const __m256i slashV = _mm256_set1_epi8(a.slashes ? '\\' : 0);
  const __m256i leadV = _mm256_set1_epi8(static_cast<char>(0xC0));
  const __m256i backslash = _mm256_set1_epi8('\\');
  const __m256i open = _mm256_set1_epi8('{'), close = _mm256_set1_epi8('}');
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lowerBit = _mm256_set1_epi8(0x20);
  const __m256i lowA = _mm256_set1_epi8('a'), spanZ = _mm256_set1_epi8('z' - 'a');
  const __m256i low0 = _mm256_set1_epi8('0'), span9 = _mm256_set1_epi8(9);
  // The last bytes (at most 32): in bytes of 33 or more, the block of the
  // 33 before the end, taken from `i` on, and the last byte alone (anything
  // counts as after it); in shorter ones, a copy in front of bytes that
  // count as anything after them and as no candidate themselves.
  alignas(32) char last[64];
  while (i < n) {
    size_t at = i;  // the place of the block's first byte
    const char* q = p + i;
    unsigned keep = ~0u;  // the places of the block to look at
    bool end = false;     // the block is the last one
    if (i + 33 > n) {
      end = true;
      if (n >= 33) {
        at = n - 33;
        q = p + at;
        keep = i - at < 32 ? ~0u << (i - at) : 0;
        const auto c = static_cast<unsigned char>(p[n - 1]);
        if (((a.foldFirst ? c | 0x20 : c) == static_cast<unsigned char>(a.first) ||
             c == (a.slashes ? '\\' : 0) || c >= 0xC0) &&
            look(n - 1))
          return true;
      } else {
        std::memset(last, 0x80, sizeof last);
        CopyShort(last, q, n - i);
        q = last;
        if (n - i < 32) keep = (1u << (n - i)) - 1;
      }
    }
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    __m256i hits = _mm256_cmpeq_epi8(_mm256_or_si256(x, caseBit), firstV);
    if (kPair) {
      const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 1));
      const __m256i second = _mm256_cmpeq_epi8(_mm256_or_si256(y, caseBit2), secondV);
      if (kTogether) {
        const __m256i between = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(y, open), _mm256_cmpeq_epi8(y, close)),
            _mm256_or_si256(_mm256_cmpeq_epi8(y, backslash), _mm256_cmpgt_epi8(zero, y)));
        hits = _mm256_and_si256(hits, _mm256_or_si256(second, between));
      } else {
        // Letters and digits: their distance from "a" (case aside) or "0"
        // is at most the span of their kind.
        const __m256i fromA = _mm256_sub_epi8(_mm256_or_si256(y, lowerBit), lowA);
        const __m256i from0 = _mm256_sub_epi8(y, low0);
        const __m256i word =
            _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(fromA, spanZ), fromA),
                            _mm256_cmpeq_epi8(_mm256_min_epu8(from0, span9), from0));
        hits = _mm256_or_si256(_mm256_and_si256(hits, second), _mm256_andnot_si256(word, hits));
      }
    }
    hits = _mm256_or_si256(hits, _mm256_cmpeq_epi8(x, slashV));
    hits = _mm256_or_si256(hits, _mm256_cmpeq_epi8(_mm256_max_epu8(x, leadV), x));
    for (unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(hits)) & keep; mask != 0;
         mask &= mask - 1)
      if (look(at + static_cast<size_t>(__builtin_ctz(mask)))) return true;
    i = end ? n : i + 32;
  }
  return false;
}

// The same, made for the anchor's kind of pair.
template <typename Look>
bool WideAnchors(const char* p, size_t n, size_t& i, const WideAnchor& a, Look& look) {
  if (!a.pair) return WideAnchorsOf<false, false>(p, n, i, a, look);
  if (a.together) return WideAnchorsOf<true, true>(p, n, i, a, look);
  return WideAnchorsOf<true, false>(p, n, i, a, look);
}
#endif

}  // namespace

FindFilter::FindFilter(const FindText& text) : text_(text), letters_(text.Letters()) {
  usable_ = !letters_.empty();
  if (!usable_) return;
  const std::u32string& folded = text.Folded();
  // Whether each letter stands right before the next one in the text.
  std::vector<bool> nextAdjacent;
  for (size_t k = 0; k < folded.size(); ++k)
    if (IsWordChar(folded[k]))
      nextAdjacent.push_back(k + 1 < folded.size() && IsWordChar(folded[k + 1]));
  adjacent_ = nextAdjacent[0];
  // The anchor: the ASCII letter whose candidates (it, then the next letter
  // or what may stand between) are expected fewest.
  long best = -1;
  for (size_t k = 0; k < letters_.size(); ++k) {
    const char32_t c = letters_[k];
    if (c >= 0x80) continue;
    long cost = 1000L * Frequency(c);
    if (k + 1 < letters_.size())
      cost = Frequency(c) * (Frequency(letters_[k + 1]) +
                             (nextAdjacent[k] ? kBetweenLetters : kBetweenWords));
    if (EndsSpecialLetter(c)) cost += 4000;
    if (best < 0 || cost < best) {
      best = cost;
      anchor_ = k;
    }
  }
  anchorNext_ = nextAdjacent[anchor_];
  const char32_t afterAnchor = anchor_ + 1 < letters_.size() ? letters_[anchor_ + 1] : 0;
  anchorPair_ = LetterPair(letters_[anchor_], afterAnchor, anchorNext_);
  // A raw value may name a macro whose text holds the letters.
  auto holds = [&](std::string_view shown) {
    return LettersOf(shown).find(letters_) != std::u32string::npos;
  };
  for (const auto& [name, value] : text.Macros().Text())
    if (holds(value)) macroNames_.push_back(name);
  for (const char* month : {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct",
                            "nov", "dec"})
    if (holds(MonthText(month))) macroNames_.push_back(month);
  if (macroNames_.size() > 16) usable_ = false;
}

// Whether the letters made from the bytes at i on begin with the text's
// letters, or run to the end of the bytes while they agree. A letter inside a control
// word is read from the word's backslash, any letter of it a start.
FindFilter::Begins FindFilter::MayStartAt(std::string_view b, size_t i,
                                          std::u32string_view letters) const {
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
    for (; m < letters.size() && j < b.size(); ++m, ++j) {
      const unsigned char c = static_cast<unsigned char>(b[j]);
      if (!IsAsciiWord(c)) break;
      if ((IsLetter(c) ? (c | 0x20) : c) != letters[m]) return Begins::kNo;
    }
    if (m == letters.size()) return Begins::kYes;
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
      if ((IsLetter(c) ? (c | 0x20) : c) != letters[m]) return Begins::kNo;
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
    for (; m < letters.size(); ++m) {
      while (o + m >= made.size() && at < b.size()) at += Produce(b, at, made);
      if (o + m >= made.size()) return Begins::kRunsOff;
      if (made[o + m] != letters[m]) break;
    }
    if (m == letters.size()) return Begins::kYes;
  }
  return Begins::kNo;
}

void FindFilter::Passed(std::string_view bytes) {
  if (seen_ || !usable_) {
    seen_ = true;
    return;
  }
  if (!macroNames_.empty()) {
    const std::string lower = LowerAscii(bytes);
    for (const std::string& name : macroNames_)
      if (lower.find(name) != std::string::npos) {
        seen_ = true;
        return;
      }
  }
  if (ScanAnchors(bytes)) {
    seen_ = true;
    return;
  }
  // A short piece (a header line) is kept for looking back into from the
  // pieces after it; a longer one is the entry's body, mostly its last.
  if (beforeWhole_ && before_.size() + bytes.size() <= kBeforeLimit) {
    before_.append(bytes);
  } else {
    beforeWhole_ = false;
    before_.clear();
  }
}

bool FindFilter::WholeTextBefore(std::string_view bytes, size_t at) {
  if (anchor_ == 0) return true;  // the letters from the anchor on are the text
  Begins found;
  if (before_.empty() && beforeWhole_) {
    found = ScanStarts(bytes, at + 1);
  } else {
    if (!beforeWhole_) return true;  // the text may begin in bytes no longer kept
    joined_.assign(before_);
    joined_.append(bytes);
    found = ScanStarts(joined_, before_.size() + at + 1);
  }
  // A start running off the end: the bytes after these decide; let it through.
  return found != Begins::kNo;
}

FindFilter::LetterPair::LetterPair(char32_t one, char32_t two, bool together)
    : first(one), second(two), adjacent(together) {
  firstAscii = first < 0x80;
  secondAscii = second != 0 && second < 0x80;
  foldFirst = firstAscii && IsLetter(static_cast<unsigned char>(first));
  foldSecond = secondAscii && IsLetter(static_cast<unsigned char>(second));
  slashes = firstAscii && EndsSpecialLetter(first);
}

bool FindFilter::LetterPair::Candidate(std::string_view bytes, size_t i) const {
  const char* p = bytes.data();
  const size_t n = bytes.size();
  const unsigned char c = static_cast<unsigned char>(p[i]);
  if (c >= 0xC0) return true;
  if (c == '\\') {
    // A special letter's name (its blanks swallowed after it) is read from
    // its backslash; other commands are met at their letters.
    size_t j = i + 1;
    while (j < n && j - i <= 3 && IsLetter(static_cast<unsigned char>(p[j]))) ++j;
    return slashes && j > i + 1 && j <= i + 3 && SpecialLetter(bytes.substr(i + 1, j - i - 1)) != 0;
  }
  if (!firstAscii || (foldFirst ? (c | 0x20) : c) != first) return false;
  if (i + 1 >= n || second == 0) return true;
  const unsigned char d = static_cast<unsigned char>(p[i + 1]);
  return (adjacent ? (d == '{' || d == '}' || d == '\\' || d >= 0x80) : !IsAsciiWord(d)) ||
         (secondAscii && (foldSecond ? (d | 0x20) : d) == second);
}

FindFilter::Begins FindFilter::ScanStarts(std::string_view bytes, size_t starts) const {
  const LetterPair pair(letters_[0], letters_.size() > 1 ? letters_[1] : 0, adjacent_);
  Begins result = Begins::kNo;
  for (size_t i = 0; i < starts; ++i) {
    if (!pair.Candidate(bytes, i)) continue;
    const Begins begins = MayStartAt(bytes, i, letters_);
    if (begins == Begins::kYes) return begins;
    if (begins == Begins::kRunsOff) result = begins;
  }
  return result;
}

bool FindFilter::ScanAnchors(std::string_view bytes) {
  const std::u32string_view rest = std::u32string_view(letters_).substr(anchor_);
  // A candidate, told from the byte and the one after it (the end of the
  // bytes counts as anything), with the anchor's letter and the one after it.
  const LetterPair& anchor = anchorPair_;
  const char32_t first = anchor.first, second = anchor.second;
  const bool firstAscii = anchor.firstAscii, secondAscii = anchor.secondAscii;
  const bool foldFirst = anchor.foldFirst, foldSecond = anchor.foldSecond, slashes = anchor.slashes;
  const char* p = bytes.data();
  const size_t n = bytes.size();
  auto candidate = [&](size_t i) { return anchor.Candidate(bytes, i); };
  // True when the text may stand at the candidate.
  auto look = [&](size_t at) {
    if (!candidate(at)) return false;
    switch (MayStartAt(bytes, at, rest)) {
      case Begins::kYes: return WholeTextBefore(bytes, at);
      case Begins::kRunsOff: return true;  // the bytes after these decide
      case Begins::kNo: return false;
    }
    return false;
  };
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time, with the sixteen after each by one: the
  // anchor's letter before a byte that may follow it, a backslash or a byte
  // that may begin a UTF-8 character; candidate() tells the rest.
  const __m128i caseBit = _mm_set1_epi8(foldFirst ? 0x20 : 0);
  const __m128i firstV = _mm_set1_epi8(static_cast<char>(firstAscii ? first : 0xFF));
  const __m128i caseBit2 = _mm_set1_epi8(foldSecond ? 0x20 : 0);
  const __m128i secondV = _mm_set1_epi8(static_cast<char>(secondAscii ? second : 0xFF));
  const __m128i slashV = _mm_set1_epi8(slashes ? '\\' : 0);
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}');
  const __m128i zero = _mm_setzero_si128(), all = _mm_set1_epi8(-1);
  const __m128i lead = _mm_set1_epi8(static_cast<char>(0xBF));
  const __m128i lowA = _mm_set1_epi8('a'), spanZ = _mm_set1_epi8('z' - 'a');
  const __m128i low0 = _mm_set1_epi8('0'), span9 = _mm_set1_epi8(9);
  const __m128i lowerBit = _mm_set1_epi8(0x20);
  auto inRange = [](__m128i v, __m128i low, __m128i span) {
    const __m128i d = _mm_sub_epi8(v, low);
    return _mm_cmpeq_epi8(_mm_min_epu8(d, span), d);
  };
  const bool pair = second != 0 && firstAscii;
#ifdef KIPLEX_WIDE_VECTORS
  if (HasWideVectors()) {
    const WideAnchor wide{static_cast<char>(firstAscii ? first : 0xFF),
                          static_cast<char>(secondAscii ? second : 0xFF),
                          foldFirst,
                          foldSecond,
                          slashes,
                          pair,
                          anchorNext_};
    return WideAnchors(p, n, i, wide, look);
  }
#endif
  // The candidates among the sixteen bytes at q (seventeen are read).
  auto block = [&](const char* q) __attribute__((always_inline)) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    // Bytes from 0xC0 up: their maximum with 0xBF is not 0xBF.
    const __m128i notLeads = _mm_cmpeq_epi8(_mm_max_epu8(x, lead), lead);
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(x, caseBit), firstV)));
    if (pair && mask != 0) {
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 1));
      __m128i follows = _mm_cmpeq_epi8(_mm_or_si128(y, caseBit2), secondV);
      if (anchorNext_) {
        follows = _mm_or_si128(follows, _mm_or_si128(_mm_cmpeq_epi8(y, open),
                                                     _mm_cmpeq_epi8(y, close)));
        follows = _mm_or_si128(follows, _mm_or_si128(_mm_cmpeq_epi8(y, backslash),
                                                     _mm_cmplt_epi8(y, zero)));
      } else {
        const __m128i word = _mm_or_si128(inRange(_mm_or_si128(y, lowerBit), lowA, spanZ),
                                          inRange(y, low0, span9));
        follows = _mm_or_si128(follows, _mm_xor_si128(word, all));
      }
      mask &= static_cast<unsigned>(_mm_movemask_epi8(follows));
    }
    return mask | static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, slashV))) |
           (static_cast<unsigned>(_mm_movemask_epi8(notLeads)) ^ 0xFFFFu);
  };
  for (; i + 17 <= n; i += 16)
    for (unsigned mask = block(p + i); mask != 0; mask &= mask - 1)
      if (look(i + static_cast<size_t>(__builtin_ctz(mask)))) return true;
  if (i < n) {
    // The last bytes, copied in front of bytes that count as anything after
    // them and as no candidate themselves.
    char last[33];
    std::memset(last, 0x80, sizeof last);
    std::memcpy(last, p + i, n - i);
    for (size_t at = 0; at < n - i; at += 16) {
      unsigned mask = block(last + at);
      if (n - i - at < 16) mask &= (1u << (n - i - at)) - 1;
      for (; mask != 0; mask &= mask - 1)
        if (look(i + at + static_cast<size_t>(__builtin_ctz(mask)))) return true;
    }
    return false;
  }
#endif
  for (; i < n; ++i)
    if (look(i)) return true;
  return false;
}

}  // namespace kiplex
