// What the configuration file says, held for the run: so far its pattern
// formats and dump formats. RunKiplex creates it; loading the configuration
// fills it; the screens that build their menus from it get it passed.
#pragma once

#include "config/menu_formats.h"

namespace kiplex {

struct Config {
  MenuFormatTable patternFormats;
  MenuFormatTable dumpFormats;
};

}  // namespace kiplex
