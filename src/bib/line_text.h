// Small text operations the configuration readers apply to every line, and
// the rest of the program too: removing blanks, ASCII lower case, trimming
// and brace counts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kiplex {

std::string RemoveBlanks(std::string_view text);  // every 0x20 removed, tabs stay
std::string LowerAscii(std::string_view text);    // A-Z to a-z only
inline char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string TrimLeadingBlanks(std::string_view text);
std::string TrimTrailingBlanks(std::string_view text);
std::string TabsToBlanks(std::string_view text);
// Number of "{" minus number of "}".
int BraceBalance(std::string_view text);
// A whole number in decimal with an optional sign, fitting in 32 bits.
bool ParseWholeNumber(std::string_view text, long long& value);
// The entry number typed as decimal digits (the digits a 32-bit count
// needs), past the largest count that largest count.
int32_t EntryNumberOf(std::string_view digits);
// The digits an entry number takes at most.
constexpr int kEntryNumberDigits = 10;

}  // namespace kiplex
