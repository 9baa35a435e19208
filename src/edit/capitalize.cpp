#include "edit/capitalize.h"

#include <string_view>

namespace kiplex {

namespace {

// Compared exactly, so that only small words typed in lower case stay so.
constexpr std::string_view kSmallWords[] = {"on",  "of",   "the",  "in",   "at",    "for",   "a",
                                            "an",  "and",  "with", "over", "under", "as",    "from",
                                            "to",  "some", "by",   "or",   "its",   "their", "his",
                                            "our", "her",  "vs",   "et",   "al",    "der",   "de"};

bool IsSmallWord(std::string_view word) {
  for (std::string_view small : kSmallWords)
    if (word == small) return true;
  return false;
}

// Small words that stay small even after the end of a sentence.
bool IsSentenceException(std::string_view word) { return word == "and" || word == "or"; }

// A byte of a UTF-8 sequence counts as a letter without an upper-case form,
// so that a word goes on over letters beyond ASCII.
bool IsWordStart(char c) {
  if (static_cast<unsigned char>(c) >= 0x80) return true;
  const char u = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return (u >= 'A' && u <= 'Z') || u == '#' || u == '@' || u == '\\' || u == '_';
}

bool IsWordChar(char c) { return IsWordStart(c) || (c >= '0' && c <= '9'); }

bool IsSentenceEnd(char c) { return c == '.' || c == '!' || c == '?'; }

}  // namespace

void CapitalizeWords(std::string& text) {
  const size_t n = text.size();
  if (n == 0) return;
  const bool raw = text[0] == '@';
  // Below 0 only in a raw value before its first delimiter.
  int depth = raw ? -1 : 0;
  bool wordStart = true, capNext = true, math = false;
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    const bool escaped = i > 0 && text[i - 1] == '\\';
    if (IsWordStart(c) && !math) {
      if (depth == 0 && wordStart) {
        size_t end = i + 1;
        while (end < n && IsWordChar(text[end])) ++end;
        const std::string_view word(text.data() + i, end - i);
        const bool keepLower = (i > 0 && text[i - 1] == '\'') || IsSmallWord(word);
        if (i > 0 && capNext && IsSentenceException(word)) capNext = false;
        if ((!keepLower || capNext) && c >= 'a' && c <= 'z')
          text[i] = static_cast<char>(c - 'a' + 'A');
      }
      wordStart = false;
      capNext = false;
    } else if (c == '{' || (depth == -1 && c == '"')) {
      if (!escaped) {
        ++depth;
        capNext = false;
      }
    } else if (c == '}' || (raw && depth == 0 && c == '"')) {
      if (!escaped) {
        if (depth > 0) --depth;
        capNext = false;
      }
    } else if (IsSentenceEnd(c) && depth == 0 && !math) {
      capNext = true;
    } else if (c == '$' && depth == 0 && !escaped) {
      math = !math;
    } else {
      wordStart = true;
    }
    if (capNext || math) wordStart = true;
  }
}

}  // namespace kiplex
