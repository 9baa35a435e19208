// The token splitter shared by the configuration readers and the commands
// that take words apart: the next run of characters between delimiters.
#pragma once

#include <string>
#include <string_view>

namespace kiplex {

// Skips the delimiters at `position` (1-based; 0 counts as 1) and returns the
// characters up to the next delimiter. `position` becomes the index just
// after that delimiter, or 0 when the source is used up. An empty delimiter
// set gives the rest of the source.
std::string NextToken(std::string_view source, std::string_view delimiters, int& position);

}  // namespace kiplex
