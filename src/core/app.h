// The whole program as a function: runs Kiplex on the terminal and clock set
// in host/, with the given command line, and returns its exit code. Fatal
// errors anywhere end the run by throwing ProgramExit, caught here.
#pragma once

#include <string>
#include <vector>

namespace kiplex {

struct ProgramExit {
  int code;
};

// args[0] is the executable's path (it names the configuration file).
int RunKiplex(const std::vector<std::string>& args);

// Ends the program with the exit code (after the caller restored what it must).
[[noreturn]] void ExitProgram(int code);

}  // namespace kiplex
