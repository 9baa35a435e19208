// Word moves shared by the line and field editors: over the characters of
// the text, positions from 1, a word being a run of characters but blanks.
#pragma once

#include <string>
#include <vector>

namespace kiplex {

// The start of the next word behind `cursor` (or behind the last character).
int NextWordStart(const std::vector<std::string>& chars, int cursor);
// The start of the word in front of `cursor` (at least 1).
int PreviousWordStart(const std::vector<std::string>& chars, int cursor);

}  // namespace kiplex
