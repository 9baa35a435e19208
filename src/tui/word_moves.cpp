/*
 * Scans the characters by position: forwards off the current word and its blanks, backwards over
 * blanks to a word's first character.
 */
#include "tui/word_moves.h"

#include <algorithm>

namespace kiplex {

namespace {

bool BlankAt(const std::vector<std::string>& chars, int position) {
  return chars[position - 1] == " ";
}

}  // namespace

int NextWordStart(const std::vector<std::string>& chars, int cursor) {
  const int length = static_cast<int>(chars.size());
  while (cursor <= length && !BlankAt(chars, cursor)) ++cursor;
  while (cursor <= length && BlankAt(chars, cursor)) ++cursor;
  return cursor;
}

int PreviousWordStart(const std::vector<std::string>& chars, int cursor) {
  // For "ab cd", 4 leads to 1.
  int p = cursor - 1;
  while (p >= 1 && BlankAt(chars, p)) --p;
  while (p > 1 && !BlankAt(chars, p - 1)) --p;
  return std::max(p, 1);
}

}  // namespace kiplex
