// The errors that end the program, thrown for core to catch: an
// input/output failure that no command handles (core restores the terminal
// and prints "Runtime error N: TEXT" on standard error), and a fatal error
// with its message (a damaged configuration, a stream that cannot be made).
#pragma once

#include <string>

namespace kiplex {

struct RuntimeErrorExit {
  int err;           // the errno value
  std::string text;  // its meaning
};

[[noreturn]] void RuntimeError(int err);

// A failure the program cannot go on after. Core shows the message as the
// start-up stage asks (an error box, or standard output once the terminal
// is given back) and ends the program with exit code 1.
struct FatalError {
  std::string message;
};

}  // namespace kiplex
