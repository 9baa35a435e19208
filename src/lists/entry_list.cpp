/*
 * Shows the entries as pages of a pick list until one is chosen or the user backs out. Here `base`
 * is the number of entries before the page, so row i holds matchNumber base + i. Collect reads a
 * page by moving navigation itself, so navigation must stand on entry base + 1 before each call. A
 * choice jumps to the recorded place; any other ending restores the entry saved at the start.
 */
#include "lists/entry_list.h"

#include <algorithm>
#include <string>
#include <vector>

#include "bib/pattern.h"
#include "config/parameters.h"
#include "lists/listed_entry.h"
#include "text/text.h"
#include "tui/pick_list.h"

namespace kiplex {

namespace {

constexpr int kLabelLength = 40;

struct Page {
  std::vector<std::string> labels;
  std::vector<ListedEntry> places;
  bool hasNext = false;
};

// Collects the rows of the page after `base`, reading entry headers only,
// from the entry navigation stands on; afterwards navigation stands on the
// first entry of the next page when there is one.
void Collect(Store& store, Entry& entry, const Pattern& pattern, int32_t base, Page& page) {
  page.labels.clear();
  page.places.clear();
  // Past the last entry navigation goes round to the first, so the number no longer fits and the
  // page ends short.
  while (static_cast<int>(page.places.size()) < kEntryListPage &&
         entry.matchNumber == base + static_cast<int32_t>(page.places.size()) + 1) {
    page.labels.push_back(CutText(entry.label, kLabelLength));
    page.places.push_back(PlaceOf(store, entry));
    MoveToNumber(store, entry, entry.matchNumber + 1, false, pattern);
  }
  // With exactly 100 entries, navigation is back on 1 rather than 101, so no next page is offered.
  page.hasNext = static_cast<int>(page.places.size()) == kEntryListPage &&
                 entry.matchNumber == base + kEntryListPage + 1;
}

}  // namespace

void EntryList(Store& store, Entry& entry, Pattern& pattern, bool& chosen, bool& shown) {
  chosen = false;
  shown = false;
  const int32_t savedMatch = entry.matchNumber, savedEntry = entry.entryNumber;
  // With StickyList and entry 37 current, base is 36 and 37 heads the page.
  int32_t base = Params.stickyList ? std::max<int32_t>(entry.matchNumber - 1, 0) : 0;
  MoveToNumber(store, entry, base + 1, false, pattern);

  Page page;
  if (entry.entryNumber != 0) Collect(store, entry, pattern, base, page);
  TypedPrefix typed;
  int cursor = 1;
  while (!page.places.empty()) {
    shown = true;
    PickSelection selection{};
    int count = 0;
    PickList(page.labels, 5, 15, selection, count, true, page.hasNext,
             page.places.front().matchNumber, page.places.back().matchNumber, cursor, &typed);
    cursor = 1;
    if (count == 1 && selection[0] == kPickTypedBeyond) {
      // The typed name is looked for from the next page on, round the file.
      const int32_t from = base + static_cast<int32_t>(page.places.size()) + 1;
      if (const int32_t found = FindListedLabel(store, entry, pattern, typed.Text(), from)) {
        // Pages found this way start at multiples of 100: entry 250 gives base 200 and cursor 50.
        base = (found - 1) / kEntryListPage * kEntryListPage;
        cursor = found - base;
      }
      // Needed even when nothing was found, since the search moved navigation.
      MoveToNumber(store, entry, base + 1, false, pattern);
    } else if (count == 1 && selection[0] == kPickPreviousPage) {
      base = std::max<int32_t>(base - kEntryListPage, 0);
      MoveToNumber(store, entry, base + 1, false, pattern);
    } else if (count == 1 && selection[0] == kPickNextPage) {
      // No move here: Collect already stopped on the next page's first entry.
      base += kEntryListPage;
    } else if (count == 1) {
      JumpToListed(store, entry, page.places[selection[0] - 1], pattern);
      chosen = true;
      return;
    } else {
      break;
    }
    Collect(store, entry, pattern, base, page);
  }
  ReturnToEntry(store, entry, pattern, savedMatch, savedEntry);
}

}  // namespace kiplex
