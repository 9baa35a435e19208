// How an attribute byte looks on a terminal: the DOS colour numbers turned
// into the terminal's colour numbers (red and blue swapped), with bold and
// reverse video standing in where the terminal has fewer colours.
#pragma once

#include <cstdint>

namespace kiplex {

struct CellLook {
  int foreground = 7;  // terminal colour number, 0..15 (0..7 with 8 colours)
  int background = 0;  // 0..7
  bool bold = false;
  bool blink = false;
  bool reverse = false;    // monochrome only
  bool underline = false;  // monochrome only
  bool hidden = false;     // the text cannot be seen (same colour as its ground)
};

// The terminal colour of a DOS colour number 0..15.
int TerminalColour(int dosColour);

// colours: how many the terminal offers (16 or more, 8, or 0 for none).
CellLook LookOf(uint8_t attr, int colours);

}  // namespace kiplex
