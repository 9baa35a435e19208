// The Misc pull-down: the about box, counting the entries, the Options
// dialog, changing directory, a command shell, suspending the program while
// another one uses its files, and resetting everything as after start.
#pragma once

#include "bib/entry.h"
#include "bib/pattern.h"

namespace kiplex {

class Store;

// Runs the pull-down and the chosen command. Returns true after a Reset:
// the screen was cleared and the main loop sets up its window again.
bool MiscMenu(Store& store, Entry& entry, Pattern& pattern);

}  // namespace kiplex
