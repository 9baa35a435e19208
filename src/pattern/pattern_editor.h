// The pattern editor: the full-screen box in which the active pattern is
// built token by token with two rows of buttons (or their keys), shown as
// text below them, switched on and off, saved to and loaded from files.
#pragma once

#include "bib/pattern.h"
#include "config/menu_formats.h"
#include "tui/widgets.h"

namespace kiplex {

// Runs the editor on `pattern` until RETURN (the pattern kept) or Esc (the
// pattern cleared and off). `chooser` is the "Choose Field:" menu, built
// from the configuration's pattern `formats`; a click on the top menu's
// columns barLeft..barRight (the item that opened the editor) counts as
// RETURN.
void EditPattern(Pattern& pattern, MenuRecord& chooser, const MenuFormatTable& formats, int barLeft,
                 int barRight);

}  // namespace kiplex
