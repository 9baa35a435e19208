#include "store/write_check.h"

namespace kiplex {

namespace {

bool EndsWithLoneBackslash(std::string_view value) {
  size_t n = 0;
  while (n < value.size() && value[value.size() - 1 - n] == '\\') ++n;
  return n % 2 == 1;
}

}  // namespace

BalanceCheck BalanceForWriting(std::string& value, bool raw, StoreReporter& reporter) {
  const bool loneBackslash = !raw && EndsWithLoneBackslash(value);
  if (IsBalanced(value, raw).balanced && !loneBackslash) return IsBalanced(value, raw);
  reporter.Unbalanced(value);
  if (loneBackslash) value += '\\';
  RepairForWriting(value, raw);
  return IsBalanced(value, raw);
}

}  // namespace kiplex
