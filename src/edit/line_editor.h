// The line editor: every one-line input of the program. It edits a short
// text behind a prompt on one screen row, scrolling sideways, with the
// registers offered in inputs exactly 74 columns wide.
#pragma once

#include <string>

#include "edit/forbidden_set.h"

namespace kiplex {

// The prompt is written at (row, column) and the text right after it; the
// field is `width` columns, prompt included. The caller has opened a box
// whose top-left corner is at (row - 1, column - 1): the close button, "[ok]"
// and the register buttons go on its frame. Returns when the user leaves
// with Enter, "[ok]" or the close button (which brings back the text as it
// was, and makes the result false); unbalanced braces are reported and
// repaired on the way out.
bool LineEditor(const std::string& prompt, std::string& text, int row, int column, int maxLength,
                int width, const ForbiddenSet& forbidden);

}  // namespace kiplex
