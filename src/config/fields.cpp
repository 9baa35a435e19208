/*
 * Keeps the global tables of declared fields and entry types, whose used slots run from 1 to
 * count, so that a lookup can return 0 for an unknown name.
 */
#include "config/fields.h"

#include <cctype>

namespace kiplex {

FieldTable Fields;
EntryTypeTable EntryTypes;

namespace {
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}
}  // namespace

// Only the argument is lower-cased, so stored names must already be in lower case.
int FieldNumber(std::string_view name) {
  const std::string key = Lower(name);
  int found = 0;
  for (int i = 1; i <= Fields.count; ++i)
    if (Fields.decl[i].name == key) found = i;
  return found;
}

int EntryTypeNumber(std::string_view name) {
  const std::string key = Lower(name);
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
