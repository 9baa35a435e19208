// The main loop: the entry window under the top menu, one command a pass
// (navigation, the Goto pull-down, the entry commands, Quit), scrolling of
// entries longer than the window. Returns when the user confirms Quit.
#pragma once

#include "bib/entry.h"
#include "bib/pattern.h"

namespace kiplex {

class Store;
struct Config;
struct Session;
struct Ui;

// Runs on the session's current entry, pattern, clipboard and dump settings,
// with the menus of `ui` and what `config` says.
void MainLoop(Store& store, Session& session, Config& config, Ui& ui);

// Clears the window's inner area and redraws the frame lines without their
// titles (an entry that no longer fits the pattern is not shown).
void ClearEntryWindow();
// Writes the store's current file's label into the bottom frame line.
void WriteFileLabel(const Store& store);

}  // namespace kiplex
