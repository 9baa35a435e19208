// Small text operations the configuration readers apply to every line, and
// the rest of the program too: removing blanks, ASCII lower case, trimming,
// finding one of a few characters and brace counts.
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
// Where the first of the few characters of `set` stands in `text` from
// `from` on; npos when none does. The readers' hot loops use it: the
// library's find_first_of looks the set up once for every character, and
// this one looks at sixteen characters at once where the machine can.
size_t FindAny(std::string_view text, std::string_view set, size_t from = 0);
// "1 entry", "2 entries": a count of entries as the messages say it.
std::string EntryCount(int64_t count);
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
