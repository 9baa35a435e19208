#include "config/config_error.h"

#include <iostream>

#include "core/app.h"
#include "core/shutdown.h"

namespace kiplex {

int StartupStage = 0;

void FatalConfigError(const std::string& message) {
  ShutDown();
  std::cout << "\n" << message << "\n";
  ExitProgram(1);
}

}  // namespace kiplex
