#include "bib/entry.h"

#include "bib/line_text.h"

namespace kiplex {

void ClearEntry(Entry& entry) {
  entry.slotCount = 0;
  entry.matchNumber = 0;
  entry.entryNumber = 0;
  for (auto& v : entry.slotValue) v.clear();
  for (int& s : entry.slotOf) s = 0;
  entry.extraText.clear();
  entry.source.clear();
  entry.sourceWhole = false;
  entry.spans.clear();
}

std::string LowerName(const Entry& entry, int slot) { return LowerAscii(entry.slotName[slot]); }

}  // namespace kiplex
