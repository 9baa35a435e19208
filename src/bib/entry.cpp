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

std::string MissingRequiredFields(const Entry& entry) {
  const int type = EntryTypeNumber(entry.type);
  if (type == 0) return "";
  std::string missing;
  for (int f : EntryTypes.type[type].fields) {
    if (f <= 0 || f > Fields.count) continue;
    const std::string& value = entry.Value(f);
    if (value.find_first_not_of(" \t") != std::string::npos) continue;
    if (!missing.empty()) missing += ", ";
    missing += Fields.decl[f].name;
  }
  return missing;
}

}  // namespace kiplex
