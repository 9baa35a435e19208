// One parsed BibTeX entry: its position in the (logical) file, key, type and
// field slots. Values are held whole, whatever their length, and an entry
// keeps every field it has; `slotOf` maps a field number to its slot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bib/fields.h"

namespace kiplex {

// The label that stands for an entry without a key.
inline const std::string kUnNamedLabel = "{UnNamed}";
// Values longer than this are "long" (shown and edited with care).
constexpr size_t kShortValueLength = 255;

// How a slot's value was written. A value read from a file knows its kind,
// so a braced or quoted value that begins with "@" stays delimited; a value
// typed by the user is raw when it begins with "@" (the raw mark).
enum class ValueKind : uint8_t { kByMark, kDelimited, kRaw };

// Where a field stands in its entry's own bytes (offsets into
// Entry::source): its name, its value as written (delimiters included,
// blanks around it excluded) and the "," or closing delimiter that ended
// it (-1 when the entry ended first).
struct FieldSpan {
  int32_t nameBegin = 0, nameEnd = 0;
  int32_t valueBegin = 0, valueEnd = 0;
  int32_t endAt = -1;
};

// Where an entry stands in its file and in the reading, copied whole
// wherever an entry takes another's place.
struct EntryPosition {
  int32_t matchNumber = 0;  // position among entries satisfying the pattern; 0 = no entry
  int32_t entryNumber = 0;  // position among all entries of declared types
  int32_t headerLine = 0;   // line (from 1) of the header in its file
  int32_t headerAt = 0;     // which "@" of that line opens the entry (0 = the first)

  EntryPosition& Position() { return *this; }
  const EntryPosition& Position() const { return *this; }
};

struct Entry : EntryPosition {
  int slotCount = 0;        // slots used, 1..slotCount
  std::string label;        // the key, blanks removed, case kept
  std::string type;         // lower case, blanks removed
  // Slots 1..slotCount; the vectors never shrink, so a reused entry does not
  // allocate again. Each slot carries its own field name: slots past 36, and
  // slots whose name is not declared (no field number), are kept and written
  // back all the same.
  std::vector<std::string> slotName = std::vector<std::string>(kMaxFields + 1);   // case as read
  std::vector<std::string> slotValue = std::vector<std::string>(kMaxFields + 1);  // stored form
  std::vector<ValueKind> slotKind = std::vector<ValueKind>(kMaxFields + 1);
  // By slot: the field of `spans` it was read from (-1: none, a new field),
  // and whether its value was changed since.
  std::vector<int32_t> slotSpan = std::vector<int32_t>(kMaxFields + 1, -1);
  std::vector<uint8_t> slotEdited = std::vector<uint8_t>(kMaxFields + 1);
  int slotOf[kMaxFields + 1] = {};  // by field number: slot, 0 = none
  // Text inside the entry that is no field (a comment line, words without
  // "="), one piece a line as read; it is written back after the fields.
  std::vector<std::string> extraText;
  // The entry's own bytes as read, from its "@" to its closing delimiter
  // (line ends as in the file), and where its parts stand in them; empty
  // when the entry was not read whole from a file (`sourceWhole` false).
  std::string source;
  bool sourceWhole = false;
  int32_t typeBegin = 0, typeEnd = 0;  // the type's characters
  int32_t keyBegin = 0, keyEnd = 0;    // the key's characters (empty: none)
  std::vector<FieldSpan> spans;        // every field read, in the entry's order

  // The stored value of a field number ("" when the entry lacks it).
  const std::string& Value(int field) const {
    static const std::string kEmpty;
    if (field < 1 || field > kMaxFields || slotOf[field] == 0) return kEmpty;
    return slotValue[slotOf[field]];
  }
  bool Has(int field) const { return field >= 1 && field <= kMaxFields && slotOf[field] != 0; }
  // The field's value is longer than a short string.
  bool IsLong(int field) const { return Value(field).size() > kShortValueLength; }
  // The slot's value is raw: written as it stands, without delimiters, its
  // stored text behind the raw mark "@".
  bool IsRaw(int slot) const {
    const std::string& v = slotValue[slot];
    return slotKind[slot] == ValueKind::kRaw ||
           (slotKind[slot] == ValueKind::kByMark && !v.empty() && v[0] == '@');
  }
  // Takes slot slotCount + 1 (growing the vectors when needed) and returns it.
  int NewSlot() {
    ++slotCount;
    if (static_cast<size_t>(slotCount) >= slotValue.size()) {
      slotValue.resize(slotCount + 1);
      slotName.resize(slotCount + 1);
      slotKind.resize(slotCount + 1);
      slotSpan.resize(slotCount + 1, -1);
      slotEdited.resize(slotCount + 1);
    }
    slotValue[slotCount].clear();
    slotName[slotCount].clear();
    slotKind[slotCount] = ValueKind::kByMark;
    slotSpan[slotCount] = -1;
    slotEdited[slotCount] = 0;
    return slotCount;
  }
};

// The entry holds nothing at all: no key, no type, no field. An entry
// without fields is still an entry (its header alone).
inline bool HoldsNothing(const Entry& entry) {
  return entry.slotCount == 0 && entry.label.empty() && entry.type.empty();
}

// Empties the entry (no slots, numbers 0, no bytes of its own). Label, type
// and headerLine stay.
void ClearEntry(Entry& entry);

// The required fields of the entry's type that it lacks or holds empty
// (blanks only), by name, joined by ", "; "" when none is missing or the
// type is not declared.
std::string MissingRequiredFields(const Entry& entry);

// The slot's field name in lower case, for comparing.
std::string LowerName(const Entry& entry, int slot);

// The names (lower case) of the fields the entry holds that the
// configuration does not declare, each once, in the entry's order.
std::vector<std::string> UndeclaredFieldNames(const Entry& entry);
// The first slot holding a field of that name (lower case), or 0.
int SlotNamed(const Entry& entry, const std::string& lowerName);

}  // namespace kiplex
