#include "bib/escape.h"

#include <cstring>

namespace kiplex {

namespace {

constexpr char kEscaped[] = "\\{}%\"";  // hidden as control codes 1..5

// The next backslash at or after `from` that has a character after it, or
// the text's size; most texts have none, which memchr finds at once.
size_t NextBackslash(const std::string& text, size_t from) {
  if (from + 1 >= text.size()) return text.size();
  const void* hit = std::memchr(text.data() + from, '\\', text.size() - 1 - from);
  return hit ? static_cast<size_t>(static_cast<const char*>(hit) - text.data()) : text.size();
}

}  // namespace

// One pass from the left replaces the same pairs as replacing each sequence
// over the whole text in turn, backslash-backslash first.
void EncodeEscapes(std::string& text) {
  for (size_t i = NextBackslash(text, 0); i < text.size(); i = NextBackslash(text, i + 1)) {
    const char* hit = std::strchr(kEscaped, text[i + 1]);
    if (hit && *hit) text[++i] = static_cast<char>(1 + (hit - kEscaped));
  }
}

void DecodeEscapes(std::string& text) {
  for (size_t i = NextBackslash(text, 0); i < text.size(); i = NextBackslash(text, i + 1)) {
    const unsigned char c = static_cast<unsigned char>(text[i + 1]);
    if (c >= 1 && c <= 5) text[++i] = kEscaped[c - 1];
  }
}

}  // namespace kiplex
