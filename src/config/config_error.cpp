#include "config/config_error.h"

#include <iostream>

#include "core/app.h"
#include "core/shutdown.h"
#include "tui/widgets.h"

namespace kiplex {

int StartupStage = 0;

void FatalConfigError(const std::string& message) {
  if (StartupStage >= 2) {
    ShowError(message);
    ShutDown();
  } else {
    ShutDown();
    std::cout << "\n";
    if (StartupStage == 1) std::cout << "Configuration file error:\n   ";
    std::cout << message << std::endl;
  }
  ExitProgram(1);
}

}  // namespace kiplex
