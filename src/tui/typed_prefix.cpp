/*
 * Joins keys into a prefix by the time between them and compares bytes folding only A to Z, so
 * other bytes must match exactly.
 */
#include "tui/typed_prefix.h"

#include "host/clock.h"

namespace kiplex {

namespace {

char LowerLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

const std::string& TypedPrefix::Add(uint8_t key) {
  const int64_t now = TheClock().NowMs();
  // A gap of exactly 1000 ms still extends the prefix; 1001 clears it.
  if (text_.empty() || now - lastMs_ > kPauseMs) text_.clear();
  text_ += static_cast<char>(key);
  lastMs_ = now;
  return text_;
}

bool TypedPrefix::Repeats() const {
  if (text_.size() < 2) return false;
  for (char c : text_)
    if (LowerLetter(c) != LowerLetter(text_[0])) return false;
  return true;
}

bool TypedPrefix::Begins(std::string_view text, std::string_view prefix) {
  // The size test keeps text[i] in range.
  if (prefix.empty() || prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (LowerLetter(text[i]) != LowerLetter(prefix[i])) return false;
  return true;
}

}  // namespace kiplex
