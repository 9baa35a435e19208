// Moving the current entry about a file that is read forward only: rewind,
// go to an entry by number or by label, bring back a remembered entry, and
// LINK mode, in which the linked files are read one after the other with
// the entry numbers running on from file to file.
#pragma once

#include <cstdint>
#include <string>

#include "bib/entry.h"

namespace kiplex {

struct Pattern;
class FindText;
class Store;

// Back to the start of the (logical) file, with no current entry. A file
// that cannot be opened ends the program (RuntimeError).
void Rewind(Store& store, Entry& entry);

// The current file has ended: in LINK mode with a linked file after it,
// opens that file (its bases take the entry's numbers) and returns true.
bool ContinueInNextLinkedFile(Store& store, Entry& entry);

// With `label` empty: goes to the entry whose matchNumber is `number` (past
// the last one the advance wraps around and `ok` stays set; callers compare
// matchNumber). Otherwise to the next entry whose header line contains the
// label (or whose key equals it, for "<key>"), letter case aside; `ok` is
// cleared when none does. The entry reached is parsed, with its fields when
// `withFields` is set.
void GotoEntry(Store& store, Entry& entry, int32_t number, bool withFields,
               const std::string& label, const Pattern& pattern, bool& ok);

// Makes the remembered entry current again after a scan, the pattern aside,
// and gives it back its matchNumber.
void RestorePosition(Store& store, Entry& entry, Pattern& pattern, int32_t matchNumber,
                     int32_t entryNumber);

// Reading of the open file goes on from the index's last checkpoint at or
// before line `line` at which the counters under the pattern are known,
// they set as reading from the start would have left them; false, reading
// not moved, when there is none.
bool SeekBeforeLine(Store& store, Entry& entry, const Pattern& pattern, int32_t line);

// Goes to the entry numbered `entryNumber`, which fits the pattern (on),
// counting matchNumber on the way: from the index's last checkpoint before
// it with the count under this pattern known, or else from the start.
void CountToEntry(Store& store, Entry& entry, const Pattern& pattern, int32_t entryNumber);

// Find: makes current the next entry after the current one (before it with
// `backward`) that fits the pattern and holds the text, going round the
// file once. kWrapped when it lies past the end (before the start, going
// back) or is the current entry itself; with kNotFound the current entry
// is current again.
enum class FindOutcome { kFound, kWrapped, kNotFound };
FindOutcome FindEntry(Store& store, Entry& entry, Pattern& pattern, const FindText& text,
                      bool backward);

}  // namespace kiplex
