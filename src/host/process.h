// Child processes: the command interpreter run with the program's terminal,
// the program waiting until it ends.
#pragma once

#include <string>

namespace kiplex {
namespace host {

// Runs the program at `path` with no arguments and waits for it. Returns its
// exit status, 128 + the signal that ended it, or -1 when it could not be
// started (`*startError`, when given, then holds the errno). Afterwards the program's process group
// is the terminal's foreground group again (a shell with job control may have moved it).
int RunProgram(const std::string& path, int* startError = nullptr);

}  // namespace host
}  // namespace kiplex
