#include "bib/entry.h"

namespace kiplex {

void ClearEntry(Entry& entry) {
  entry.slotCount = 0;
  entry.matchNumber = 0;
  entry.entryNumber = 0;
  for (auto& v : entry.slotValue) v.clear();
  for (int& s : entry.slotOf) s = 0;
  entry.extraText.clear();
}

}  // namespace kiplex
