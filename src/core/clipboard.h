// The clipboard: one whole entry carried between the entry commands (cOpy,
// Cut, Paste, Replace) and the entry editor; empty when it has no field
// slot. It belongs to no file and lives for the whole run.
#pragma once

#include "bib/entry.h"

namespace kiplex {

extern Entry Clipboard;

inline bool ClipboardEmpty() { return Clipboard.slotCount == 0; }

}  // namespace kiplex
