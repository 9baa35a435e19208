// The whole program as a function: runs Kiplex on the terminal and clock set
// in host/, with the given command line, and returns its exit code. Fatal
// errors anywhere end the run by throwing ProgramExit, caught here.
#pragma once

#include <string>
#include <vector>

#include "config/config_error.h"

namespace kiplex {

class Store;
struct Config;
struct Session;
struct Ui;

struct ProgramExit {
  int code;
};

// args[0] is the executable's path (it names the configuration file).
int RunKiplex(const std::vector<std::string>& args);
// The same run on a store, a session, a configuration and a Ui the caller
// holds (and may look at afterwards).
int RunKiplex(const std::vector<std::string>& args, Store& store, Session& session, Config& config,
              Ui& ui);

// Ends the program with the exit code (after the caller restored what it must).
[[noreturn]] void ExitProgram(int code);

// What the program does with a FatalError before it ends (the store already
// closed): from start-up stage 2 on the message in an error box, then the
// terminal given back; earlier the terminal first and the message on
// standard output (after "Configuration file error:" during the
// configuration's first pass). Returns the exit code, 1.
int ReportFatalError(const std::string& message, StartStage stage);

}  // namespace kiplex
