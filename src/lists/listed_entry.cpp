#include "lists/listed_entry.h"

#include <string_view>

#include "bib/pattern.h"
#include "store/bibfiles.h"
#include "store/navigation.h"
#include "store/scanner.h"
#include "store/store.h"

namespace kiplex {

ListedEntry PlaceOf(const Entry& entry) {
  ListedEntry place;
  place.matchNumber = entry.matchNumber;
  place.entryNumber = entry.entryNumber;
  place.headerLine = entry.headerLine;
  place.headerAt = entry.headerAt;
  place.linkPosition = BibFiles.link ? BibFiles.linkPosition : 1;
  return place;
}

void MoveToNumber(Entry& entry, int32_t number, bool withFields, const Pattern& pattern) {
  bool ok = true;
  GotoEntry(entry, number, withFields, "", pattern, ok);
}

void JumpToListed(Entry& entry, const ListedEntry& place, const Pattern& pattern) {
  if (BibFiles.link) {
    CurrentBibFile.Close();
    BibFiles.linkPosition = place.linkPosition;
    BibFiles.current = BibFiles.linkOrder[place.linkPosition];
    BibFiles.currentName = BibFiles.slot[BibFiles.current].name;
    TheStore().OpenCurrent();
  } else {
    Rewind(entry);
  }
  // The header line waits in the line remainder, where the next header
  // search starts; the search counts it as read already. An entry that
  // begins behind another one on its line is taken from its own "@".
  TheStore().StartAtHeader(place.headerLine, place.headerAt);
  entry.matchNumber = place.matchNumber - 1;
  entry.entryNumber = place.entryNumber - 1;
  MoveToNumber(entry, place.matchNumber, true, pattern);
}

void ReturnToEntry(Entry& entry, Pattern& pattern, int32_t matchNumber, int32_t entryNumber) {
  // The scan may have ended on the remembered entry itself, read without
  // its fields: then it is read again from the start.
  if (entry.matchNumber == matchNumber) Rewind(entry);
  RestorePosition(entry, pattern, matchNumber, entryNumber);
}

}  // namespace kiplex
