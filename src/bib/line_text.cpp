#include "bib/line_text.h"

#include <cstdint>
#include <limits>

namespace kiplex {

std::string RemoveBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string TrimLeadingBlanks(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  return std::string(text.substr(start));
}

std::string TrimTrailingBlanks(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

std::string TabsToBlanks(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\t') c = ' ';
  return out;
}

int BraceBalance(std::string_view text) {
  int balance = 0;
  for (char c : text) balance += (c == '{') - (c == '}');
  return balance;
}

bool ParseWholeNumber(std::string_view text, long long& value) {
  size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  if (at == text.size()) return false;
  long long n = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return false;
    n = n * 10 + (text[at] - '0');
    if (n > std::numeric_limits<int32_t>::max() + 1LL) return false;
  }
  n = negative ? -n : n;
  if (n > std::numeric_limits<int32_t>::max()) return false;
  value = n;
  return true;
}

int32_t EntryNumberOf(std::string_view digits) {
  int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(value);
}

std::string EntryCount(int64_t count) {
  return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

}  // namespace kiplex
