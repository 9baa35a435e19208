#include "bib/registers.h"

#include "text/text.h"

namespace kiplex {

namespace {
std::string gRegisters[256];
}

bool IsRegisterKey(char key) { return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'); }

std::string& Register(char key) { return gRegisters[static_cast<unsigned char>(key)]; }

void StoreRegister(char key, std::string_view text) {
  if (IsRegisterKey(key)) Register(key) = CutText(text, kRegisterLength);
}

bool AnyRegisterHeld() {
  for (char k = '0'; k <= 'Z'; ++k)
    if (IsRegisterKey(k) && !Register(k).empty()) return true;
  return false;
}

void ClearRegisters() {
  for (std::string& r : gRegisters) r.clear();
}

}  // namespace kiplex
