// The key notation of kiplex-script and the screen tests: text in which
// every character is typed as itself and names in angle brackets stand for
// special keys, mouse actions, clock advances and screen prints.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless_terminal.h"

namespace kiplex {

// One keystroke, mouse report, clock advance or screen print. The program
// gets each when it waits for input, as if typed by a person, so that
// nothing is lost when it flushes the keys typed ahead.
struct ScriptStep {
  enum Kind { kKeys, kPress, kMove, kRelease, kWait, kScreen, kPaste } kind = kKeys;
  std::string keys;      // kKeys: the key bytes of one keystroke (0 + scan code for extended keys);
                         // kPaste: the text pasted
  int row = 0, col = 0;  // kPress, kMove
  int ms = 0;            // kWait
};

struct NotationError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The notation explained, with every key name it knows.
std::string KeyNotationHelp();

// Newlines are ignored; "<click:R,C>" gives a press and a release;
// "<paste:FILE>" pastes the file's bytes. Throws NotationError for a name
// it does not know, a cell off the screen or a file it cannot read.
std::vector<ScriptStep> ParseKeyNotation(std::string_view text);

// The program's key bytes, one keystroke a step.
std::vector<ScriptStep> KeystrokesOf(std::string_view bytes);

// Where the mouse is and which buttons it holds, between steps.
struct HeldMouse {
  int row = 1, col = 1, buttons = 0;
};

// Puts one step into the terminal's input queue (not kScreen).
void QueueStep(HeadlessTerminal& terminal, const ScriptStep& step, HeldMouse& mouse);

}  // namespace kiplex
