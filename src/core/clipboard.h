// The clipboard's one rule: it is empty when it holds nothing at all (an
// entry without fields is held all the same).
#pragma once

#include "bib/entry.h"

namespace kiplex {

inline bool ClipboardEmpty(const Entry& clipboard) { return HoldsNothing(clipboard); }

}  // namespace kiplex
