/*
 * Drops a store under a key that has no register and cuts stored text to the limit; AnyHeld tests
 * those same keys alone.
 */
#include "bib/registers.h"

#include "text/text.h"

namespace kiplex {

bool IsRegisterKey(char key) { return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'); }

void RegisterTable::Store(char key, std::string_view text) {
  if (IsRegisterKey(key)) (*this)[key] = CutText(text, kRegisterLength);
}

bool RegisterTable::AnyHeld() const {
  for (char k = '0'; k <= 'Z'; ++k)
    if (IsRegisterKey(k) && !(*this)[k].empty()) return true;
  return false;
}

}  // namespace kiplex
