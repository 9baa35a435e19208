/*
 * Checks a value before it is written, shows it in a box if it fails and repairs it in place.
 */
#include "store/unbalanced_box.h"
#include "tui/text.h"
#include "tui/widgets.h"

namespace kiplex {

namespace {

constexpr int kShortValue = 255;

bool EndsWithLoneBackslash(std::string_view value) {
  size_t n = 0;
  while (n < value.size() && value[value.size() - 1 - n] == '\\') ++n;
  return n % 2 == 1;
}

}  // namespace

void ShowUnbalanced(std::string_view value) {
  std::string shown(value);
  if (TextWidth(value) > kShortValue) shown = CutText(value, kShortValue - 3) + "...";
  AskTwo(shown, " The following text is unbalanced: ", "OK", "");
}

BalanceCheck BalanceForWriting(std::string& value) {
  // A value beginning with "@" is exempt from the backslash test.
  const bool plain = value.empty() || value[0] != '@';
  const bool loneBackslash = plain && EndsWithLoneBackslash(value);
  if (IsBalanced(value).balanced && !loneBackslash) return IsBalanced(value);
  ShowUnbalanced(value);
  if (loneBackslash) value += '\\';
  // Measured after the backslash was doubled: a value of width 255 that gained one takes the long
  // repair.
  if (TextWidth(value) > kShortValue) RepairLongBalance(value, std::string::npos);
  else RepairBalance(value, std::string::npos);
  return IsBalanced(value);
}

}  // namespace kiplex
