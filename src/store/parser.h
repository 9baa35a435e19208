// The BibTeX entry parser: fills an Entry's type and label from its header
// line and, when asked (or when AlwaysReadFields is on), reads the entry's
// fields from the current bibliography file into their stored forms.
#pragma once

#include <string>

#include "store/entry.h"

namespace kiplex {

// Stored forms: a value wholly in braces or double quotes is kept without
// them; a value of decimal digits as it is; anything else (macros,
// concatenations) raw, as written, behind a leading "@". Lines of one value
// are joined with one blank; escapes stay as written. Whatever follows the
// entry's end on its line becomes the line remainder.
void ParseEntry(Entry& entry, const std::string& headerLine, bool withFields);

}  // namespace kiplex
