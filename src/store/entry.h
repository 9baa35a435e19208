// One parsed BibTeX entry: its position in the (logical) file, key, type and
// field slots. Values are held whole, whatever their length; `slotOf` maps a
// field number to the slot that holds it.
#pragma once

#include <cstdint>
#include <string>

#include "config/fields.h"

namespace kiplex {

struct Entry {
  int slotCount = 0;          // slots used, 0..36
  int32_t matchNumber = 0;    // position among entries satisfying the pattern; 0 = no entry
  int32_t entryNumber = 0;    // position among all entries of declared types
  int32_t headerLine = 0;     // line (from 1) of the header in its file
  std::string label;          // the key, blanks removed, case kept
  std::string type;           // lower case, blanks removed
  std::string slotName[kMaxFields + 1];   // as in the file, lower case
  std::string slotValue[kMaxFields + 1];  // stored form, whole
  uint8_t slotOf[kMaxFields + 1] = {};    // by field number: slot, 0 = none

  // The stored value of a field number ("" when the entry lacks it).
  const std::string& Value(int field) const {
    static const std::string kEmpty;
    if (field < 1 || field > kMaxFields || slotOf[field] == 0) return kEmpty;
    return slotValue[slotOf[field]];
  }
  bool Has(int field) const { return field >= 1 && field <= kMaxFields && slotOf[field] != 0; }
};

}  // namespace kiplex
