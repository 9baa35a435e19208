// The run-time error reporter: an input/output failure that no command
// handles ends the program, which restores the terminal and then prints
// "Runtime error N: TEXT" on standard error.
#pragma once

#include <string>

namespace kiplex {

struct RuntimeErrorExit {
  int err;           // the errno value
  std::string text;  // its meaning
};

[[noreturn]] void RuntimeError(int err);

}  // namespace kiplex
