// Validate: one pass over the bibliography files that lists, one line each,
// what BibTeX will read differently from this program or complain about:
// duplicate keys and keys that differ only in case, entries without a key,
// braces or quotes that BibTeX counts otherwise (it takes no backslash as
// an escape), required fields missing or empty, fields given twice, items
// of types the configuration does not declare, and @string names used but
// never defined. Also the tally of the items of undeclared types that Count
// reports.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kiplex {

// One line of the list, with the place of its entry.
struct Problem {
  std::string key;          // the entry's key ("" for an entry without one)
  std::string text;         // what is wrong
  int32_t entryNumber = 0;  // among all entries of the files; 0 = no entry (an undeclared item)
  int32_t headerLine = 0;
  int32_t headerAt = 0;
  int linkPosition = 1;  // the place of its file in the list passed
};

struct Validation {
  std::vector<Problem> problems;
  int32_t entries = 0;
};

// Told how far the pass has come: bytes read of all the files' bytes.
using ValidateProgress = std::function<void(int64_t done, int64_t total)>;

// Reads the files one after the other as one database. A file that cannot
// be opened ends the program as any failed read does (RuntimeError).
Validation ValidateFiles(const std::vector<std::string>& paths, const ValidateProgress& progress);

// The type of an item that stands at the start of a line ("@name{" or
// "@name(", blanks allowed around the name): the name in lower case, empty
// when the text opens no item. @string, @preamble and @comment are items too.
std::string ItemType(std::string_view headerPart);

// The item of that type is an entry only with alltypes.
bool IsSpecialItem(std::string_view type);

// The items of undeclared types in the files, counted by type (lower case).
std::map<std::string, int32_t> UndeclaredItems(const std::vector<std::string>& paths);

}  // namespace kiplex
