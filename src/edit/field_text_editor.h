// The field text editor: one field value of up to 3040 characters (or its
// own length, when longer) as a wrapped paragraph in a 76 x 20 area, with a
// block marked by keys or by dragging, word moves, the registers and
// capitalisation on demand.
#pragma once

#include <string>

#include "bib/registers.h"
#include "tui/forbidden_set.h"

namespace kiplex {

// The caller has opened the box whose top-left corner is (row, column); the
// title and the text are shown from (row + 1, column + 1) on, the buttons go
// on the box's frame. Returns when the user leaves with Enter or "[ok]", or
// with the close button, which brings back the text as it was. Unbalanced
// braces are reported and repaired on the way out.
void FieldTextEditor(const std::string& title, std::string& text, int row, int column,
                     const ForbiddenSet& forbidden, RegisterTable& registers);

}  // namespace kiplex
