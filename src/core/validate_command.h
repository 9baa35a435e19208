// The Validate command of the Misc pull-down: the pass over the file (or
// the linked files) with its progress box, and the list of what it found,
// from which a line chosen shows its entry.
#pragma once

#include "bib/entry.h"
#include "bib/pattern.h"

namespace kiplex {

class Store;

void ValidateCommand(Store& store, Entry& entry, Pattern& pattern);

}  // namespace kiplex
