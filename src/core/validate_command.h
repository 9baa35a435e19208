// The Validate command of the Misc pull-down: the pass over the file (or
// the linked files) with its progress box, and the list of what it found,
// from which a line chosen shows its entry; and what Count adds about the
// items it does not show.
#pragma once

#include <string>

#include "bib/entry.h"
#include "bib/pattern.h"

namespace kiplex {

class Store;

void ValidateCommand(Store& store, Entry& entry, Pattern& pattern);

// Count's second message, when the files hold items of types the
// configuration does not declare: how many, by type, most first
// (" 59 items of types not in the configuration (video 15, image 11, ...). ");
// empty when there are none.
std::string UndeclaredItemsMessage(const Store& store);

}  // namespace kiplex
