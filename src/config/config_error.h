// Fatal configuration errors: thrown as FatalError for core, which shows
// the message in the form the start-up stage selects (standard output after
// the terminal is given back, or an error box) and ends with exit code 1.
#pragma once

#include <string>

#include "files/io_error.h"

namespace kiplex {

// 0 until the configuration file is opened, 1 during its first pass, 2 after.
extern int StartupStage;

[[noreturn]] void FatalConfigError(const std::string& message);

}  // namespace kiplex
