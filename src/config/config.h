// What the configuration file says, held for the run: so far its pattern
// formats and dump formats, the compiled ShowFormat the entries are drawn
// through, and the memory registers it fills (which the inputs change
// afterwards). RunKiplex creates it; loading the configuration
// fills it; the screens that build their menus from it get it passed.
#pragma once

#include "bib/registers.h"
#include "config/menu_formats.h"
#include "config/showformat.h"

namespace kiplex {

struct Config {
  MenuFormatTable patternFormats;
  MenuFormatTable dumpFormats;
  RegisterTable registers;
  ShowFormat showFormat;
};

}  // namespace kiplex
