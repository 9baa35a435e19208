// The program's standard streams as the host sees them.
#pragma once

namespace kiplex {

// Whether standard output goes to a terminal (the usage text is then
// highlighted).
bool StdoutIsTerminal();

}  // namespace kiplex
