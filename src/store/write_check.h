// The check of every value on its way into a file: an unbalanced value is
// shown to the user (through the reporter) and repaired before it is
// written.
#pragma once

#include <string>
#include <string_view>

#include "bib/balance.h"
#include "store/store_reporter.h"

namespace kiplex {

// The check made on every value that is written to a file: an unbalanced
// value, or a plain one ending in a lone backslash (which would escape its
// closing delimiter), is shown through `reporter` and repaired. Returns the
// check of the value as it now stands. `raw` tells the value's kind.
BalanceCheck BalanceForWriting(std::string& value, bool raw, StoreReporter& reporter);

// The text ends in an odd number of backslashes: the last one would escape
// what follows it.
bool EndsWithLoneBackslash(std::string_view text);

}  // namespace kiplex
