/*
 * Asks the system whether standard output is a terminal.
 */
#include "host/console.h"

#include <unistd.h>

namespace kiplex {

bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace kiplex
