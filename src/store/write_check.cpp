#include "store/write_check.h"

namespace kiplex {

namespace {

bool EndsWithLoneBackslash(std::string_view value) {
  size_t n = 0;
  while (n < value.size() && value[value.size() - 1 - n] == '\\') ++n;
  return n % 2 == 1;
}

}  // namespace

BalanceCheck BalanceForWriting(std::string& value, StoreReporter& reporter) {
  const bool plain = value.empty() || value[0] != '@';
  const bool loneBackslash = plain && EndsWithLoneBackslash(value);
  if (IsBalanced(value).balanced && !loneBackslash) return IsBalanced(value);
  reporter.Unbalanced(value);
  if (loneBackslash) value += '\\';
  RepairForWriting(value);
  return IsBalanced(value);
}

}  // namespace kiplex
