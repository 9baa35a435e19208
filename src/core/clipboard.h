// The clipboard: one whole entry carried between the entry commands (cOpy,
// Cut, Paste, Replace) and the entry editor, a field-less one too; empty
// when it holds nothing at all. It belongs to no file and lives for the
// whole run.
#pragma once

#include "bib/entry.h"

namespace kiplex {

extern Entry Clipboard;

inline bool ClipboardEmpty() { return HoldsNothing(Clipboard); }

}  // namespace kiplex
