/*
 * Calls ShutDown before printing, so that the message outlives the program's screen, then exits
 * with status 1.
 */
#include "core/runtime_error.h"

#include <cstring>
#include <iostream>

#include "core/app.h"
#include "core/shutdown.h"

namespace kiplex {

void RunTimeError(int errorNumber) {
  ShutDown();
  std::cerr << "Runtime error " << errorNumber << ": " << std::strerror(errorNumber) << std::endl;
  ExitProgram(1);
}

}  // namespace kiplex
