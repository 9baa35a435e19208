// Child processes: the command interpreter run with the program's terminal,
// the program waiting until it ends; and a program started apart from it
// (a browser), never given the terminal and never waited for.
#pragma once

#include <string>
#include <vector>

namespace kiplex {
namespace host {

// Runs the program at `path` with no arguments and waits for it. Returns its
// exit status, 128 + the signal that ended it, or -1 when it could not be
// started (`*startError`, when given, then holds the errno). Afterwards the program's process group
// is the terminal's foreground group again (a shell with job control may have moved it).
int RunProgram(const std::string& path, int* startError = nullptr);

// The program to run for `name`: a name with "/" as it stands, else the
// first executable file of that name in a directory of PATH; "" when there
// is none.
std::string FindProgram(const std::string& name);

// Starts the program at `path` with the arguments `args` (each one word as
// it stands, no shell between), in a session of its own with standard
// input, output and error on /dev/null, and returns at once: it is never
// waited for, and nothing is left to reap when it ends. Returns 0 once it
// runs, else the errno of what failed.
int StartApart(const std::string& path, const std::vector<std::string>& args);

}  // namespace host
}  // namespace kiplex
