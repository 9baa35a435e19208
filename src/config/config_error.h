// The one way start-up failures end the program: the message in the form
// the start-up stage selects (standard output after the terminal is given
// back, or an error box), then ShutDown and exit code 1.
#pragma once

#include <string>

namespace kiplex {

// 0 until the configuration file is opened, 1 during its first pass, 2 after.
extern int StartupStage;

[[noreturn]] void FatalConfigError(const std::string& message);

}  // namespace kiplex
