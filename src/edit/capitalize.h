// Automatic capitalisation: a field text in title style, every word with an
// upper-case first letter except the small function words inside it, while
// braces, mathematics, control words and a raw value's macro part are left
// as they stand.
#pragma once

#include <string>

namespace kiplex {

// Capitalises the text in place; only first letters a-z ever change, to A-Z.
void CapitalizeWords(std::string& text);

}  // namespace kiplex
