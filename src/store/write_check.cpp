/*
 * Checks a value before writing; one that fails goes to the reporter unchanged, then is repaired
 * in place.
 */
#include "store/write_check.h"

namespace kiplex {

bool EndsWithLoneBackslash(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && text[text.size() - 1 - n] == '\\') ++n;
  return n % 2 == 1;
}

BalanceCheck BalanceForWriting(std::string& value, bool raw, StoreReporter& reporter) {
  const bool loneBackslash = !raw && EndsWithLoneBackslash(value);
  const BalanceCheck check = IsBalanced(value, raw);
  if (check.balanced && !loneBackslash) return check;
  reporter.Unbalanced(value);
  // Doubled, the backslash escapes itself and no longer the closing delimiter.
  if (loneBackslash) value += '\\';
  RepairForWriting(value, raw);
  return IsBalanced(value, raw);
}

}  // namespace kiplex
