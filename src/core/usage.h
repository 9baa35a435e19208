// The usage text (for /h, /?, /help and --help) and the version line
// (--version); both end the program with exit code 0.
#pragma once

#include <string>

namespace kiplex {

// The usage text exactly as shown, with `bold` and `plain` wrapped around
// "Usage:" and "Options:" (empty when standard output is no terminal).
std::string UsageText(const std::string& bold, const std::string& plain);

[[noreturn]] void ShowUsage();
[[noreturn]] void ShowVersion();

}  // namespace kiplex
