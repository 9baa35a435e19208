// The Edit pull-down of the main menu: Edit Entry, cOpy, Cut, Paste and
// Replace, each with its preconditions, the whole-entry commands through
// the clipboard, and the pattern check after a change.
#pragma once

#include "bib/pattern.h"
#include "bib/entry.h"

namespace kiplex {

// Runs one command of the pull-down on the current entry; `scroll` is the
// main loop's scroll offset, handed to the entry editor.
void EditMenu(Entry& entry, Pattern& pattern, int& scroll);

}  // namespace kiplex
