// The escape codec: backslash sequences that would otherwise count as
// delimiters (\\ \{ \} \% \") are hidden as backslash + control 1..5 while a
// value is scanned, and put back afterwards. Both work in place.
#pragma once

#include <string>

namespace kiplex {

void EncodeEscapes(std::string& text);
void DecodeEscapes(std::string& text);

}  // namespace kiplex
