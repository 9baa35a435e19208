// Signals as the real terminal needs them: the terminal given back before a
// signal ends the program (it is raised again), job-control stop and continue,
// and resizes, which wake poll() through a pipe. One terminal at a time.
#pragma once

#include <termios.h>

#include <string>

namespace kiplex {

struct TerminalModes {
  int fd = -1;            // the terminal
  termios shell{};        // the modes it had when the program took it
  termios program{};      // raw mode
  std::string giveBack;   // bytes that leave the program's screen and modes
  std::string takeAgain;  // bytes that enter them again after a stop
};

// Installs the handlers; the terminal is taken (in program mode).
void GuardTerminal(const TerminalModes& modes);
// Puts the handlers back as they were.
void UnguardTerminal();
// Whether the terminal is in program mode, as the handlers must know: while
// it is handed to a child process, interrupts meant for the child leave the
// program alone and nothing is given back.
void SetTerminalOwned(bool owned);
// The descriptor that becomes readable after a resize or a continue.
int SignalWakeFd();
// Whether the screen was resized or the program continued since the last call.
bool TakeScreenChanged();
// Gives the terminal back at once (safe inside a signal handler).
void GiveBackTerminalNow();

}  // namespace kiplex
