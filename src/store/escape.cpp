#include "store/escape.h"

#include <cstring>

namespace kiplex {

namespace {
constexpr char kEscaped[] = "\\{}%\"";  // hidden as control codes 1..5
}

// One pass from the left replaces the same pairs as replacing each sequence
// over the whole text in turn, backslash-backslash first.
void EncodeEscapes(std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '\\') continue;
    const char* hit = std::strchr(kEscaped, text[i + 1]);
    if (hit && *hit) {
      text[i + 1] = static_cast<char>(1 + (hit - kEscaped));
      ++i;
    }
  }
}

void DecodeEscapes(std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '\\') continue;
    const unsigned char c = static_cast<unsigned char>(text[i + 1]);
    if (c >= 1 && c <= 5) {
      text[i + 1] = kEscaped[c - 1];
      ++i;
    }
  }
}

}  // namespace kiplex
