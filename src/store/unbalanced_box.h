// The check of every value on its way into a file: an unbalanced value is
// shown in a box and repaired before it is written.
#pragma once

#include <string>
#include <string_view>

#include "bib/balance.h"

namespace kiplex {

// The box " The following text is unbalanced: " showing the value (a value
// of more than 255 characters shows its first 252 and "...") with "OK".
void ShowUnbalanced(std::string_view value);

// The check made on every value that is written to a file: an unbalanced
// value, or a plain one ending in a lone backslash (which would escape its
// closing delimiter), is shown in the box above and repaired. Returns the
// check of the value as it now stands.
BalanceCheck BalanceForWriting(std::string& value);

}  // namespace kiplex
