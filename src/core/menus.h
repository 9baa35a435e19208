// The program's menu tables: the top menu bar, the entry editor's bar and the
// pull-down menus, with their items, columns, hot keys and pull-down marks.
// FillMenuTables gives them their contents; start-up calls it on every start.
#pragma once

#include <vector>

#include "tui/widgets.h"

namespace kiplex {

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

extern MenuBarRecord TopMenu;
extern MenuBarRecord EditorMenu;
extern MenuRecord MiscPullDown;
extern MenuRecord DumpPullDown;
extern MenuRecord DumpModeMenu;
extern MenuRecord EditPullDown;
extern MenuRecord GotoPullDown;
extern MenuRecord AddPositionMenu;
// The pattern editor's "Choose Field:" menu and the dump format menu.
extern MenuRecord PatternFormatMenu;
extern MenuRecord DumpFormatMenu;

// Every menu bar and pull-down of the program, for whoever must treat them
// all alike.
std::vector<MenuBarRecord*> AllMenuBars();
std::vector<MenuRecord*> AllPullDowns();

void FillMenuTables();
// Builds the two format menus from the configuration's format tables.
void BuildFormatMenus();

}  // namespace kiplex
