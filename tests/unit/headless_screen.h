// The start every headless test makes: the terminal and clock put in place,
// the screen and input forgotten, the base and role colours set, the mouse
// as asked, and the screen taken.
#pragma once

#include "host/clock.h"
#include "host/terminal.h"
#include "tui/colours.h"
#include "tui/input.h"
#include "tui/screen.h"

namespace kiplex {

inline void StartHeadlessScreen(Terminal& terminal, Clock& clock, bool mouse) {
  SetClock(&clock);
  SetTerminal(&terminal);
  ResetScreen();
  ResetInput();
  SetBaseAttributes();
  SetRoleDefaults(true);
  MouseInUse = mouse;
  InitScreen();
}

}  // namespace kiplex
