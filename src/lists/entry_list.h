// The entry list: the labels of the entries that navigation visits, 100 to a
// page in five columns, paged back and forth; the entry chosen becomes the
// current entry.
#pragma once

#include "bib/entry.h"

namespace kiplex {

struct Pattern;
class Store;

constexpr int kEntryListPage = 100;

// Shows the list from the first entry, or with StickyList from the current
// one. `chosen`: the user chose an entry, which is now current; otherwise
// the current entry (in LINK mode with its file) is as it was. `shown`: at
// least one page was shown (false for an empty database).
void EntryList(Store& store, Entry& entry, Pattern& pattern, bool& chosen, bool& shown);

}  // namespace kiplex
