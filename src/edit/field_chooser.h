// The field chooser: the known fields of an entry type in three groups
// (required, optional, ignored) in a box, from which the user selects the
// fields to edit by keys, group keys or clicks on their names. With
// alltypes the fields the entry holds under undeclared names are offered
// too, by name.
#pragma once

#include <string>
#include <vector>

#include "bib/entry.h"

namespace kiplex {

// `type` is an entry-type number; the fields listed in `selection` start out
// selected, and the fields the entry has are starred. Returns false when the
// user cancelled (Esc or the close button), `selection` then unchanged;
// otherwise true with the selected field numbers in increasing order.
// With alltypes the entry's fields of undeclared names (lower case) are
// chosen in `ownSelection` likewise; they come back in the entry's order.
bool FieldChooser(int type, const Entry& entry, std::vector<int>& selection,
                  std::vector<std::string>& ownSelection);

}  // namespace kiplex
