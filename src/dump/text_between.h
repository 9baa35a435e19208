// The text of a bibliography file that stands outside its entries (items
// of undeclared types, comments, blank lines), found by the same entry
// extents reading uses, so that a dump of all entries can carry it along.
#pragma once

#include <string>
#include <vector>

namespace kiplex {

// The lines (without their ends) behind each entry up to the next one:
// element k - 1 is the text behind entry k, the last element the text
// behind the last entry up to the file's end. The rest of an entry's
// closing line counts only when it is not blank. Empty when the file
// cannot be read or holds no entry.
std::vector<std::vector<std::string>> TextBehindEntries(const std::string& fileName);

}  // namespace kiplex
