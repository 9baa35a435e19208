/*
 * Holds the global tables of declared fields and entry types and finds a name's number by linear
 * scan.
 */
#include "bib/fields.h"

#include "bib/line_text.h"

namespace kiplex {

FieldTable Fields;
EntryTypeTable EntryTypes;

int FieldNumber(std::string_view name) {
  const std::string key = LowerAscii(name);
  int found = 0;
  // No early exit on a hit: a later declaration of the same name wins.
  for (int i = 1; i <= Fields.count; ++i)
    if (Fields.decl[i].name == key) found = i;
  return found;
}

int EntryTypeNumber(std::string_view name) {
  const std::string key = LowerAscii(name);
  int found = 0;
  for (int i = 1; i <= EntryTypes.count; ++i)
    if (EntryTypes.type[i].name == key) found = i;
  return found;
}

void ClearFieldsAndTypes() {
  Fields = FieldTable{};
  EntryTypes = EntryTypeTable{};
}

}  // namespace kiplex
