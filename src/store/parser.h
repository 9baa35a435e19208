// The BibTeX entry parser: fills an Entry's type and label from its header
// line and, when asked (or when AlwaysReadFields is on), reads the entry's
// fields from the store's current bibliography file into their stored forms.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bib/entry.h"

namespace kiplex {

class Store;

// Buffers reused from entry to entry, so that parsing does not allocate;
// each store holds its own.
struct ParserBuffers {
  std::string header;              // the header line being taken apart
  std::vector<std::string> lines;  // the entry's body: cleaned lines, escapes hidden
  std::vector<int32_t> lineAt;     // where each of them stands in the entry's own bytes
  int32_t textAt = 0;              // where `text` stands in them
  Entry* entry = nullptr;          // the entry read, which gathers its own bytes
  size_t used = 0;                 // how many of `lines` hold this entry's
  size_t next = 0;                 // the next of them to take
  std::string text;                // the working text (escapes hidden)
  size_t at = 0;                   // where the unread part of `text` starts
  std::string after;               // what follows the entry's end on its line, as read
  // The lines a header took from the lines after it (its opening delimiter,
  // its key), as they stand with the line ends in front of them; where each
  // piece taken begins in the header text and in the entry's bytes; the
  // end of the last of those lines.
  std::string joined;
  std::vector<std::pair<size_t, size_t>> pieces;
  std::string_view joinedEnd;
};

// Stored forms: a value wholly in braces or double quotes is kept without
// them; a value of decimal digits as it is; anything else (macros,
// concatenations) raw, as written, behind a leading "@". Lines of one value
// are joined with one blank; escapes stay as written. Whatever follows the
// entry's end on its line becomes the line remainder.
void ParseEntry(Store& store, Entry& entry, const std::string& headerLine, bool withFields);

// As ParseEntry with fields, but only the values of the fields in `kept` are
// gathered: the other fields get their slot with an empty value, and their
// lines are passed over as they stand in the file. Enough to test the entry
// against a pattern; all else (type, label, slots, field table, line
// remainder, where reading stops) comes out as from ParseEntry.
void ParseEntryKeeping(Store& store, Entry& entry, const std::string& headerLine,
                       const FieldSet& kept);

// The entry the header search found last, whose fields were not read,
// read for its own bytes alone: when they come out whole (entry.source,
// sourceWhole set) the entry is left without fields and true returned;
// otherwise it is read in full as ParseEntry reads it. Either way reading
// goes on behind it as after ParseEntry. False, nothing done, when that
// entry's fields were read already.
bool ReadEntryBytes(Store& store, Entry& entry);

// Reads the entry that `text` begins with (its header first on its first
// line) as ParseEntry reads it from a file, its own bytes included; false
// when the text begins no entry.
bool ParseEntryText(std::string_view text, Entry& entry);

}  // namespace kiplex
