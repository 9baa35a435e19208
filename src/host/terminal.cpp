/*
 * SetTerminal must run before TheTerminal, which dereferences the stored pointer.
 */
#include "host/terminal.h"

namespace kiplex {

namespace {
Terminal* gTerminal = nullptr;
}

Terminal& TheTerminal() { return *gTerminal; }
void SetTerminal(Terminal* terminal) { gTerminal = terminal; }

}  // namespace kiplex
