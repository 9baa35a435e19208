// The overview: 20 entries to a page, one line each, with the label and up
// to three configured fields in aligned columns, paged back and forth; the
// entry chosen becomes the current entry.
#pragma once

#include "bib/entry.h"

namespace kiplex {

struct Pattern;
class Store;

constexpr int kOverviewPage = 20;
constexpr int kOverviewLineWidth = 76;

// Shows the overview from the current entry, or from the first when
// `startFromFirst` is set (it is cleared). `shown` and the entry as for
// EntryList: a chosen entry is current, otherwise the entry (and in LINK mode
// its file) is as it was.
void OverviewPages(Store& store, Entry& entry, Pattern& pattern, bool& startFromFirst, bool& shown);

}  // namespace kiplex
