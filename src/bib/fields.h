// The declared fields (with their cap and num attributes) and entry types
// (with signed field lists: positive required, negative optional). Every
// other module names a field by its number 1..36 and a type by 1..36.
#pragma once

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

namespace kiplex {

constexpr int kMaxFields = 36;
constexpr int kMaxEntryTypes = 36;

// Field numbers 1..kMaxFields, as a set.
using FieldSet = std::bitset<kMaxFields + 1>;

struct FieldDecl {
  std::string name;  // lower case, no blanks, at most 40 characters
  bool cap = false;
  bool num = false;
};

struct FieldTable {
  FieldDecl decl[kMaxFields + 1];  // slots 1..36
  int count = 0;                   // slots in use: the declared fields
  int declaredCount = 0;           // count at the end of the configuration's first pass
};

struct EntryType {
  std::string name;             // lower case, no blanks, at most 40 characters
  std::vector<int> fields;      // signed field numbers in the order written, at most 36
  std::vector<int> editFields;  // field numbers the entry editor offers, at most 36
};

struct EntryTypeTable {
  EntryType type[kMaxEntryTypes + 1];  // slots 1..36
  int count = 0;
};

extern FieldTable Fields;
extern EntryTypeTable EntryTypes;

// Field number of a name (compared in lower case; the last match counts);
// 0 when not declared.
int FieldNumber(std::string_view name);
// Entry-type number of a name, likewise.
int EntryTypeNumber(std::string_view name);
// Empties both tables.
void ClearFieldsAndTypes();

}  // namespace kiplex
