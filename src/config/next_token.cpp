/*
 * Splits off one token per call, with the caller's position as the only state between calls.
 */
#include "config/next_token.h"

namespace kiplex {

std::string NextToken(std::string_view source, std::string_view delimiters, int& position) {
  if (position < 1) position = 1;
  const size_t length = source.size();
  size_t at = static_cast<size_t>(position) - 1;
  if (source.empty() || at >= length) {
    position = 0;
    return "";
  }
  if (delimiters.empty()) {
    position = 0;
    return std::string(source.substr(at));
  }
  auto isDelimiter = [&](char c) { return delimiters.find(c) != std::string_view::npos; };
  while (at < length && isDelimiter(source[at])) ++at;
  if (at == length) {
    position = 0;
    return "";
  }
  size_t end = at;
  while (end < length && !isDelimiter(source[end])) ++end;
  // For "a;b" split at ";" the first call sets 3, the 1-based place of "b". After "a;" it is also
  // 3, and the next call returns an empty token with position 0, so callers must expect one.
  position = end == length ? 0 : static_cast<int>(end) + 2;
  return std::string(source.substr(at, end - at));
}

}  // namespace kiplex
