// The entry editor: the full-screen screen in which one entry's type, label
// and field values are changed, on a private copy of the entry, with its
// own menu bar, the field chooser and the field text editor.
#pragma once

#include "bib/entry.h"
#include "bib/registers.h"
#include "bib/tex_text.h"
#include "tui/widgets.h"

namespace kiplex {

struct EntryEditorSetup {
  const MenuBarRecord& bar;  // " Type " ... " Quit "
  Entry& clipboard;          // what cOpy fills and Paste takes
  RegisterTable& registers;  // what the field text editor stores and recalls
  StringMacroTable& macros;  // the @string macros of the files read, for the drawing
  bool patternOn = false;    // the active pattern's on-flag, for the entry's numbers
};

// Edits a copy of `entry` (an empty "article" when `isNew` or when the entry
// has no number); `scroll` is the first display line, kept by the caller.
// With `pendingClick` the mouse press that opened the editor is its first
// command. `entry` is replaced by the copy on Save or a confirmed Quit;
// returns whether it was replaced by a changed copy.
bool EntryEditor(Entry& entry, bool isNew, int& scroll, bool pendingClick,
                 const EntryEditorSetup& setup);

}  // namespace kiplex
