// Brace balance of field values: whether a value can stand between its
// delimiters (or bare, for a raw value marked by a leading "@") without
// breaking the file, and the repair of an unbalanced value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kiplex {

// This program reads a backslash and the character after it as one neutral
// character, so escaped braces and double quotes open or close nothing;
// BibTeX counts every brace. A value is balanced when it is in both
// readings, so that BibTeX reads the file as this program does.
struct BalanceCheck {
  bool balanced = true;
  bool hasQuote = false;  // a double quote (escaped or not): the value must go in braces
};

// A plain value is balanced when every "}" closes an earlier "{" and none is
// left open. A raw value is balanced when its groups, braced or quoted, all
// close: a "}" outside any group, or one that would end a quoted group,
// breaks it, and so does a "," or ")" outside them, which would end the
// field. An empty value is balanced.
BalanceCheck IsBalanced(std::string_view value);
// The same for a value whose kind is known: `raw`, or delimited (a leading
// "@" is then text).
BalanceCheck IsBalanced(std::string_view value, bool raw);

// Make the value balanced in place, keeping it within `limit` characters
// when it was (pass std::string::npos for no limit). Short form (one-line
// inputs, values of at most 255 characters): a "}" without its "{" gets one
// put at the front, and open braces are closed at the end. Long form (field
// texts): such a "}" is deleted instead. Raw values, in both forms: a stray
// "}" is deleted, a "}" ending a quoted group becomes a double quote, open
// groups are closed at the end, and a "," or ")" left outside groups goes
// in a group of its own. Where closing at the end would pass the
// limit, the braces that cannot be matched (and such a "," or ")") are
// deleted instead.
void RepairBalance(std::string& value, size_t limit);
void RepairLongBalance(std::string& value, size_t limit);

// The widest value that takes the short form.
constexpr int kShortValueWidth = 255;

// The repair of a value of known kind on its way into a file, with no limit:
// the short form for values of at most kShortValueWidth characters, else the
// long one.
void RepairForWriting(std::string& value, bool raw);

}  // namespace kiplex
