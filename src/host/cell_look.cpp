#include "host/cell_look.h"

namespace kiplex {

int TerminalColour(int dosColour) {
  // DOS counts blue, green, red in bits 0..2; the terminal red, green, blue.
  const int swapped = (dosColour & 0x0A) | ((dosColour & 1) << 2) | ((dosColour & 4) >> 2);
  return swapped & 0x0F;
}

CellLook LookOf(uint8_t attr, int colours) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  CellLook look;
  look.blink = (attr & 0x80) != 0;
  if (colours >= 16) {
    look.foreground = TerminalColour(fg);
    look.background = TerminalColour(bg);
    look.hidden = fg == bg;
  } else if (colours >= 8) {
    look.foreground = TerminalColour(fg & 7);
    look.background = TerminalColour(bg);
    look.bold = (fg & 8) != 0;
    look.hidden = fg == bg;
  } else {
    // The monochrome adapter: a lit background is reverse video, colour 1
    // underlined, the bright bit bold, black on black nothing at all.
    look.foreground = 7;
    look.background = 0;
    look.reverse = bg != 0;
    look.underline = bg == 0 && (fg & 7) == 1;
    look.bold = (fg & 8) != 0;
    look.hidden = (fg & 7) == 0 && bg == 0 && !look.bold;
  }
  return look;
}

}  // namespace kiplex
