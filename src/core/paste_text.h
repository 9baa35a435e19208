// Text pasted on the main screen: the BibTeX entries it holds appended at
// the end of the current file, after the checks every change makes.
#pragma once

#include "bib/entry.h"
#include "bib/pattern.h"

namespace kiplex {

class Store;

// Takes the paste the main screen was handed. True when entries were
// added: the one added last is then current.
bool PasteText(Store& store, Entry& entry, Pattern& pattern);

}  // namespace kiplex
