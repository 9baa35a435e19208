// The program's menu tables: the top menu bar, the entry editor's bar and the
// pull-down menus, with their items, columns, hot keys and pull-down marks.
// FillMenuTables gives them their contents; start-up calls it on every start.
#pragma once

#include <vector>

#include "tui/widgets.h"

namespace kiplex {

struct Config;

// Codes of the top menu's items.
enum TopMenuItem {
  kTopNext = 1,
  kTopBack,
  kTopGoto,
  kTopEdit,
  kTopAdd,
  kTopDump,
  kTopPattern,
  kTopFiles,
  kTopMisc,
  kTopQuit
};

// The program's menu tables, one set for a run.
struct Menus {
  MenuBarRecord topMenu;
  MenuBarRecord editorMenu;
  MenuRecord miscPullDown;
  MenuRecord dumpPullDown;
  MenuRecord dumpModeMenu;
  MenuRecord editPullDown;
  MenuRecord gotoPullDown;
  MenuRecord addPositionMenu;
  // The pattern editor's "Choose Field:" menu and the dump format menu.
  MenuRecord patternFormatMenu;
  MenuRecord dumpFormatMenu;

  // Every menu bar and pull-down, for whoever must treat them all alike.
  std::vector<MenuBarRecord*> AllMenuBars();
  std::vector<MenuRecord*> AllPullDowns();
};

void FillMenuTables(Menus& menus);
// Builds the two format menus from the configuration's format tables.
void BuildFormatMenus(Menus& menus, const Config& config);

}  // namespace kiplex
