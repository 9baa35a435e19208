#include "core/app.h"

#include <iostream>

#include "config/colours.h"
#include "store/io_error.h"
#include "tui/input.h"
#include "tui/screen.h"

namespace kiplex {

void ExitProgram(int code) { throw ProgramExit{code}; }

int RunKiplex(const std::vector<std::string>& args) {
  (void)args;
  try {
    ResetScreen();
    ResetInput();
    SetBaseAttributes();
    SetRoleDefaults(true);
    InitScreen();
    DrawBox(2, 1, 24, 80, Colour(kEntry1), Colour(kEntry1), 2, 0, 0, 0);
    FillRect(1, 1, 1, 80, U' ', Colour(kTopMenu1));
    for (;;) {
      const uint8_t key = ReadKey();
      if (key == 'Q' || key == 'q') break;
    }
    RestoreScreen();
    return 0;
  } catch (const ProgramExit& e) {
    RestoreScreen();
    return e.code;
  } catch (const RuntimeErrorExit& e) {
    RestoreScreen();
    std::cerr << "Runtime error " << e.err << ": " << e.text << "\n";
    return 1;
  }
}

}  // namespace kiplex
