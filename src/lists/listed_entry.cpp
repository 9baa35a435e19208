#include "lists/listed_entry.h"

#include <string_view>

#include "bib/pattern.h"
#include "store/navigation.h"
#include "store/store.h"
#include "tui/typed_prefix.h"

namespace kiplex {

ListedEntry PlaceOf(const Store& store, const Entry& entry) {
  ListedEntry place;
  place.Position() = entry.Position();
  place.linkPosition = store.files.link ? store.files.linkPosition : 1;
  return place;
}

void MoveToNumber(Store& store, Entry& entry, int32_t number, bool withFields,
                  const Pattern& pattern) {
  bool ok = true;
  GotoEntry(store, entry, number, withFields, "", pattern, ok);
}

void JumpToListed(Store& store, Entry& entry, const ListedEntry& place, const Pattern& pattern) {
  if (store.files.link) {
    store.MakeLinkedCurrent(place.linkPosition);
    store.OpenCurrent();
  } else {
    Rewind(store, entry);
  }
  // The header line waits in the line remainder, where the next header
  // search starts; the search counts it as read already. An entry that
  // begins behind another one on its line is taken from its own "@".
  store.StartAtHeader(place.headerLine, place.headerAt);
  entry.matchNumber = place.matchNumber - 1;
  entry.entryNumber = place.entryNumber - 1;
  MoveToNumber(store, entry, place.matchNumber, true, pattern);
}

int32_t FindListedLabel(Store& store, Entry& entry, const Pattern& pattern,
                        const std::string& prefix, int32_t from) {
  MoveToNumber(store, entry, from, false, pattern);
  if (entry.matchNumber != from) {  // past the last: round to the first
    from = 1;
    MoveToNumber(store, entry, from, false, pattern);
  }
  const int32_t start = entry.matchNumber;
  if (start == 0) return 0;
  do {
    if (TypedPrefix::Begins(entry.label, prefix)) return entry.matchNumber;
    const int32_t before = entry.matchNumber;
    MoveToNumber(store, entry, before + 1, false, pattern);
    if (entry.matchNumber == before) break;  // the only entry
  } while (entry.matchNumber != start);
  return 0;
}

void ReturnToEntry(Store& store, Entry& entry, Pattern& pattern, int32_t matchNumber,
                   int32_t entryNumber) {
  // The scan may have ended on the remembered entry itself, read without
  // its fields: then it is read again from the start.
  if (entry.matchNumber == matchNumber) Rewind(store, entry);
  RestorePosition(store, entry, pattern, matchNumber, entryNumber);
}

}  // namespace kiplex
