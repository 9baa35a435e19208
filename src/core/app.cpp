#include "core/app.h"

#include <iostream>

#include "config/colours.h"
#include "core/menus.h"
#include "store/io_error.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/widgets.h"

namespace kiplex {

void ExitProgram(int code) { throw ProgramExit{code}; }

namespace {

// Opens a pull-down of the top menu under its bar item and runs it.
void RunPullDown(MenuRecord& menu, int barItem, int width) {
  const int left = TopMenu.columns[barItem];
  const int height = menu.count + 2;
  OpenWindow(2, left, height, width, Colour(kMenu1), Colour(kMenu1), 1, Colour(kShadowAttr),
             Colour(kShadowSide), 0);
  VerticalMenu(menu, 2, left, height, width);
  CloseWindow();
}

// The entry window under the top menu; commands are read from the bar and
// the pull-downs opened until the user leaves.
void MenuLoop() {
  DrawBox(2, 1, 24, 80, Colour(kEntry1), Colour(kEntry1), 2, 0, 0, 0);
  int command = kTopNext;
  bool pending = false;
  for (;;) {
    const int previous = command;
    MenuBar(TopMenu, command, pending);
    pending = false;
    switch (command) {
      case kTopGoto:
        RunPullDown(GotoPullDown, kTopGoto, 12);
        command = kTopNext;
        break;
      case kTopEdit:
        EditPullDown.selected = 1;
        RunPullDown(EditPullDown, kTopEdit, 14);
        break;
      case kTopMisc:
        RunPullDown(MiscPullDown, kTopMisc, 17);
        command = kTopNext;
        break;
      case kTopQuit:
        if (AskYesNo(" Really leave? ")) return;
        command = kTopNext;
        break;
      default:
        if (command > TopMenu.count) command = previous;  // scroll codes and clicks
        break;
    }
  }
}

}  // namespace

int RunKiplex(const std::vector<std::string>& args) {
  (void)args;
  try {
    ResetScreen();
    ResetInput();
    SetBaseAttributes();
    SetRoleDefaults(true);
    FillMenuTables();
    InitScreen();
    MouseInUse = MouseReset();
    MenuLoop();
    RestoreScreen();
    return 0;
  } catch (const ProgramExit& e) {
    RestoreScreen();
    return e.code;
  } catch (const RuntimeErrorExit& e) {
    RestoreScreen();
    std::cerr << "Runtime error " << e.err << ": " << e.text << "\n";
    return 1;
  } catch (...) {
    RestoreScreen();
    throw;
  }
}

}  // namespace kiplex
