// The Edit pull-down of the main menu: Edit Entry, cOpy, Cut, Paste and
// Replace, each with its preconditions, the whole-entry commands through
// the clipboard, the Add command, and the pattern check after a change.
#pragma once

#include <string>

#include "bib/entry.h"
#include "bib/pattern.h"

namespace kiplex {

class Store;
struct Config;
struct Menus;

// Runs one command of the pull-down on the current entry and the run's
// clipboard; `scroll` is the main loop's scroll offset, handed to the entry
// editor, which takes the registers and the ShowFormat from `config`.
void EditMenu(Store& store, Entry& entry, Pattern& pattern, Entry& clipboard, Config& config,
              Menus& menus, int& scroll);

// Edit Entry: refused in LINK mode, without a current entry, on a read-only
// file and without an aux file; else opens the entry editor on the current
// entry and saves a change in its place, under the old label (the name
// checks run when it changed). True when the file changed; a change that
// could not be saved stays in the clipboard. With `pendingClick` the press
// that opened it is its first command.
bool EditEntry(Store& store, Entry& entry, Pattern& pattern, Entry& clipboard, Config& config,
               Menus& menus, int& scroll, bool pendingClick);

// The error shown for a command that would change a read-only file.
std::string ReadOnlyText(const Store& store);

// The Add command on the current file (not read-only); true when entries
// were added, the one added last then current.
bool AddCommand(Store& store, Entry& entry, Pattern& pattern, Entry& clipboard, Config& config,
                Menus& menus);

// After a change: an entry the active pattern does not admit switches the
// pattern off, so that the entry stays reachable.
void CheckPatternAfterChange(const Entry& entry, Pattern& pattern);

}  // namespace kiplex
