// Reading the current bibliography file forward: content lines, the search
// for the next header of a declared entry type (running on into the next
// linked file in LINK mode), and the advance to the next entry that
// satisfies the pattern, wrapping around once.
#pragma once

#include <string>
#include <string_view>

#include "bib/entry.h"

namespace kiplex {

struct Pattern;
class FindFilter;
class Store;

// The line, which starts with "@", opens an entry of a declared type (with
// alltypes: of any type but @string, @preamble and @comment).
bool IsDeclaredHeader(std::string_view line);
// The type (lower case) is that of an entry: declared, or with alltypes
// any but @string, @preamble and @comment.
bool IsEntryTypeName(std::string_view type);

// A line of an entry's body (trimmed) cleaned as the parser reads it:
// tabs and carriage returns (which a line end would swallow when written
// back) as blanks, escapes hidden; into `out`.
void CleanLine(std::string_view line, std::string& out);

// Reads forward to the next header line of a declared entry type and leaves
// it in `line` (leading blanks removed); false at the end of the file (of
// the last linked file in LINK mode).
bool FindNextHeader(Store& store, std::string& line, Entry& entry);

// The parser has read the fields of the entry last found: what follows its
// end on its line is known (the line remainder).
void FieldsWereRead(Store& store);
// The parser took a line of the entry last found without reading its fields.
void LineOfUnreadEntry(Store& store, std::string_view line);

// What tells patterns apart for the entry index: 0 when the pattern is off.
uint64_t PatternKey(const Pattern& pattern);

// Moves to the next entry that satisfies the pattern, wrapping around to the
// first entry once. Does nothing when `found` is false; on return `found`
// tells whether a matching entry is current (its header is in `line`).
// With `find`, the entry must also hold its text: the entries passed that
// satisfy the pattern are counted all the same, and the one reached is
// parsed with all its fields.
void AdvanceToMatch(Store& store, bool& found, std::string& line, const Pattern& pattern,
                    Entry& entry, FindFilter* find = nullptr);

}  // namespace kiplex
