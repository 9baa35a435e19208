// Fatal configuration errors: thrown as FatalError for core, which shows
// the message in the form the start-up stage selects (standard output after
// the terminal is given back, or an error box) and ends with exit code 1.
#pragma once

#include <string>

#include "files/io_error.h"

namespace kiplex {

// How far start-up has come: it selects how a fatal error is shown.
enum class StartStage {
  kBeforeConfiguration,   // the configuration file is not open yet: one line
  kReadingConfiguration,  // its first pass: a line under "Configuration file error:"
  kConfigured             // after the first pass: an error box
};

[[noreturn]] void FatalConfigError(const std::string& message);

}  // namespace kiplex
