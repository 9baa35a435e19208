// The Files command of the main loop: the current file's position saved in
// its slot, the Files dialog, and afterwards the file that became current
// opened at the entry that was current in it when it was last left, through
// the entry index the file kept in its slot.
#pragma once

#include "bib/entry.h"
#include "bib/pattern.h"
#include "dump/dump_settings.h"

namespace kiplex {

class Store;

// Returns true when another file (or LINK mode) became current.
bool FilesCommand(Store& store, Entry& entry, Pattern& pattern, DumpSettings& dumpSettings);

}  // namespace kiplex
