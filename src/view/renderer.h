// Drawing an entry through the compiled ShowFormat into the main screen
// frame (rows 2 to 25): the frame and its texts, the text area with word
// wrapping and scrolling, and where each field reference landed on screen.
#pragma once

#include <string>

#include "bib/entry.h"
#include "bib/tex_text.h"
#include "store/bibfiles.h"

namespace kiplex {

// Where one drawn field reference lies: screen cells of its first and its
// last character. Rows of lines scrolled out of view lie outside 3..24.
struct FieldSpot {
  int field = 0;
  int startCol = 0, startRow = 0;
  int endCol = 0, endRow = 0;
};

constexpr int kMaxFieldSpots = 50;

struct FieldSpotTable {
  FieldSpot spot[kMaxFieldSpots];  // 0..count-1, in drawing order
  int count = 0;
};

// Draws the entry from output line firstLine + 1 on (0 shows line 1 on row
// 3), in the editing or the browsing look, with both its numbers or only its
// entry number, and in the browsing look `fileLabel` on the bottom frame
// line; returns the number of output lines it occupies. The box at rows
// 2..25 must be the top box of the window stack (the frame texts are
// written on it). Raw values name `macros` (those of the files read).
int Draw(const Entry& entry, StringMacroTable& macros, int firstLine, bool editing, bool twoNumbers,
         const std::string& fileLabel = {});
// The same, noting in `spots` where each field was drawn (the entry editor
// finds the field under a click there).
int Draw(const Entry& entry, StringMacroTable& macros, int firstLine, bool editing, bool twoNumbers,
         const std::string& fileLabel, FieldSpotTable& spots);

// The table's current bibliography file as the bottom frame line shows it: names
// over 30 characters cut to ".." and their last 28, then "+" in front in
// LINK mode or "*" in front when the file is read-only.
std::string BibFileLabel(const BibFileTable& files);

}  // namespace kiplex
