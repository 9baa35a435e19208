// An entry's place as the entry list and the overview record it for each
// row, and the moves both screens make: start a page at an entry number, go
// on to the next entry, jump straight to a recorded row, and go back to the
// entry that was current before the screen opened.
#pragma once

#include <cstdint>
#include <string>

#include "bib/entry.h"

namespace kiplex {

struct Pattern;
class Store;

struct ListedEntry : EntryPosition {
  int linkPosition = 1;  // LINK mode: the place of its file in the link order
};

// The place of the current entry.
ListedEntry PlaceOf(const Store& store, const Entry& entry);

// Moves to the entry with this matchNumber (or, past the last one, round to
// the first); the entry is parsed, with its fields when `withFields` is set.
// Callers compare the entry's matchNumber with the one asked for.
void MoveToNumber(Store& store, Entry& entry, int32_t number, bool withFields,
                  const Pattern& pattern);

// Makes the recorded entry current with all its fields, reading its file
// only from the start up to the entry: in LINK mode its linked file becomes
// the current file.
void JumpToListed(Store& store, Entry& entry, const ListedEntry& place, const Pattern& pattern);

// The first entry from matchNumber `from` on, going round past the last to
// the first and stopping before `from` again, whose label begins with the
// prefix (letter case aside); its matchNumber, 0 when none. Labels only are
// read; navigation stands where the search ended.
int32_t FindListedLabel(Store& store, Entry& entry, const Pattern& pattern,
                        const std::string& prefix, int32_t from);

// The entry that was current, with this matchNumber and entryNumber, becomes
// current again with all its fields (in LINK mode with its file).
void ReturnToEntry(Store& store, Entry& entry, Pattern& pattern, int32_t matchNumber,
                   int32_t entryNumber);

}  // namespace kiplex
