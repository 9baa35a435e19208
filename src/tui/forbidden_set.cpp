/*
 * Builds sets of refused bytes and tests typed characters against them; LabelForbidden extends
 * ForbidControlAndHigh, which leaves labels printable ASCII less its listed characters.
 */
#include "tui/forbidden_set.h"

namespace kiplex {

ForbiddenSet ForbidAllBut(std::string_view accepted) {
  ForbiddenSet set;
  set.set();
  // Unsigned, so bytes above 0x7F do not become negative indexes.
  for (unsigned char c : accepted) set.reset(c);
  return set;
}

ForbiddenSet ForbidControlAndHigh() {
  ForbiddenSet set;
  for (int c = 0x00; c <= 0x1F; ++c) set.set(c);
  for (int c = 0x7F; c <= 0xFF; ++c) set.set(c);
  return set;
}

ForbiddenSet ForbidControl() {
  ForbiddenSet set;
  for (int c = 0x00; c <= 0x1F; ++c) set.set(c);
  set.set(0x7F);
  return set;
}

ForbiddenSet LabelForbidden() {
  ForbiddenSet set = ForbidControlAndHigh();
  for (unsigned char c : std::string_view(" ,={}()\"#%'~\\")) set.set(c);
  return set;
}

// An empty character is not forbidden.
bool Forbids(const ForbiddenSet& set, std::string_view character) {
  for (unsigned char c : character)
    if (set.test(c)) return true;
  return false;
}

}  // namespace kiplex
