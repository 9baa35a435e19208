/*
 * Folds the typed text once, then folds each key and value the same way and looks for it as a
 * substring.
 */
#include "bib/find_text.h"

#include "bib/tex_text.h"

namespace kiplex {

FindText::FindText(std::string_view typed, StringMacroTable& macros)
    : folded_(FoldText(DecodeTex(typed))), macros_(macros) {
  for (char32_t c : folded_)
    if (IsWordChar(c)) letters_.push_back(c);
}

bool FindText::In(std::string_view text) const {
  // An empty string would be found in any text, so empty folded text is made to match nothing.
  return !folded_.empty() && FoldText(DecodeTex(text)).find(folded_) != std::u32string::npos;
}

bool FindText::Holds(const Entry& entry) const {
  if (folded_.empty()) return false;
  if (In(entry.label)) return true;
  for (int slot = 1; slot <= entry.slotCount; ++slot) {
    const std::string& value = entry.slotValue[slot];
    if (In(value)) return true;
    // The stored form was tried above, so a macro's name can match as well as its text.
    if (entry.IsRaw(slot)) {
      const std::u32string shown = FoldText(ShownValue(value, true, macros_));
      if (shown.find(folded_) != std::u32string::npos) return true;
    }
  }
  return false;
}

}  // namespace kiplex
