// The real terminal: ncursesw on the controlling terminal (/dev/tty), raw
// mode, the alternate screen, key decoding into the program's key codes and
// xterm mouse reports. Restored on every way out of the program.
#pragma once

#include <memory>

#include "host/terminal.h"

namespace kiplex {

std::unique_ptr<Terminal> MakeRealTerminal();

}  // namespace kiplex
