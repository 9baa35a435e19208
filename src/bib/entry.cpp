/*
 * Empties an entry for reuse and answers questions about its fields, working on the 1-based slots.
 * The required-field check goes by declared number through the global tables, while the other
 * lookups compare lower-cased slot names and so also reach fields without a number.
 */
#include "bib/entry.h"

#include <algorithm>

#include "bib/line_text.h"

namespace kiplex {

void ClearEntry(Entry& entry) {
  entry.slotCount = 0;
  entry.matchNumber = 0;
  entry.entryNumber = 0;
  // Strings are emptied in place and the vectors keep their size; names, kinds and spans stay
  // stale until NewSlot resets them.
  for (auto& v : entry.slotValue) v.clear();
  for (int& s : entry.slotOf) s = 0;
  entry.extraText.clear();
  entry.source.clear();
  entry.sourceWhole = false;
  entry.spans.clear();
}

std::string MissingRequiredFields(const Entry& entry) {
  const int type = EntryTypeNumber(entry.type);
  if (type == 0) return "";
  std::string missing;
  for (int f : EntryTypes.type[type].fields) {
    // Optional fields are stored as negative numbers and drop out here.
    if (f <= 0 || f > Fields.count) continue;
    const std::string& value = entry.Value(f);
    if (value.find_first_not_of(" \t") != std::string::npos) continue;
    if (!missing.empty()) missing += ", ";
    missing += Fields.decl[f].name;
  }
  return missing;
}

std::string LowerName(const Entry& entry, int slot) { return LowerAscii(entry.slotName[slot]); }

std::vector<std::string> UndeclaredFieldNames(const Entry& entry) {
  std::vector<std::string> names;
  for (int s = 1; s <= entry.slotCount; ++s) {
    std::string name = LowerName(entry, s);
    if (name.empty() || FieldNumber(name) != 0) continue;
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

int SlotNamed(const Entry& entry, const std::string& lowerName) {
  for (int s = 1; s <= entry.slotCount; ++s)
    if (LowerName(entry, s) == lowerName) return s;
  return 0;
}

}  // namespace kiplex
