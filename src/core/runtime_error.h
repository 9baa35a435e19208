// The run-time error reporter: an input/output failure that no command
// handles ends the program, after the terminal is given back, with
// "Runtime error N: TEXT" on standard error.
#pragma once

namespace kiplex {

[[noreturn]] void RunTimeError(int errorNumber);

}  // namespace kiplex
