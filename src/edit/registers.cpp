/*
 * Keeps the register texts in one static table, so they last from one editor call to the next.
 */
#include "edit/registers.h"

namespace kiplex {

namespace {
std::string gRegisters[256];
}

bool IsRegisterKey(char key) { return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'); }

// The cast keeps codes above 0x7F from becoming negative indexes.
std::string& Register(char key) { return gRegisters[static_cast<unsigned char>(key)]; }

void ClearRegisters() {
  for (std::string& r : gRegisters) r.clear();
}

}  // namespace kiplex
