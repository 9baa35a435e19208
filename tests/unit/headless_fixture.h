// A test fixture that runs the screen, input and widgets on the headless
// terminal with a fake clock, the default colours and the mouse in use. A
// wait for input with nothing queued fails the test instead of hanging.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>

#include "edit/input_rules.h"
#include "fresh_globals.h"
#include "headless_screen.h"
#include "host/clock.h"
#include "host/headless_terminal.h"
#include "text/text.h"
#include "tui/colours.h"
#include "tui/input.h"
#include "tui/screen.h"

namespace kiplex {

struct WaitedOnEmptyQueue : std::runtime_error {
  WaitedOnEmptyQueue() : std::runtime_error("the program waited for input with nothing queued") {}
};

// The user is scripted: each key, mouse report or check is handed to the
// program one at a time, only when it waits for input (a poll sees nothing
// new), so that keys are never "typed ahead" of the box that reads them.
class HeadlessTest : public FreshGlobalsTest {
 protected:
  FakeClock clock;
  HeadlessTerminal term{clock};
  std::deque<std::function<void()>> script;
  RegisterTable registers;  // what the inputs store into and recall from

  void SetUp() override {
    StartHeadlessScreen(term, clock, true);
    UseProgramInputRules(registers);
    term.SetIdleHandler([this](int timeoutMs) {
      if (!script.empty()) {
        auto next = std::move(script.front());
        script.pop_front();
        next();
      } else if (timeoutMs < 0) {
        throw WaitedOnEmptyQueue();
      }
    });
  }

  void TearDown() override { RestoreScreen(); }

  // An extended key: 0 and its scan code.
  static std::string Ext(uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }

  // Keys typed one by one (an extended key's two bytes together).
  void Type(const std::string& keys) {
    for (size_t i = 0; i < keys.size(); ++i) {
      const size_t n = (keys[i] == '\0' && i + 1 < keys.size()) ? 2 : 1;
      const std::string key = keys.substr(i, n);
      script.push_back([this, key] { term.PushKeys(key); });
      i += n - 1;
    }
  }
  void Mouse(MouseReport::Kind kind, int row, int col, int buttons) {
    script.push_back([=] { term.PushMouse(kind, row, col, buttons); });
  }
  void Press(int row, int col) { Mouse(MouseReport::kPress, row, col, 1); }
  void Move(int row, int col) { Mouse(MouseReport::kMove, row, col, 1); }
  void Release(int row, int col) { Mouse(MouseReport::kRelease, row, col, 0); }
  void Click(int row, int col) {
    Press(row, col);
    Release(row, col);
  }
  // A press that is already held when the widget starts (the press that
  // opened it).
  void HoldPress(int row, int col) {
    term.PushMouse(MouseReport::kPress, row, col, 1);
    KeyPressed();
  }
  // Runs `check` when the program next waits for input.
  template <typename F>
  void WhileWaiting(F check) {
    script.push_back(check);
  }
  // Everything scripted was taken.
  bool ScriptDone() const { return script.empty() && term.QueueEmpty(); }

  // Screen text of row r, columns from..to, as UTF-8.
  static std::string Row(int r, int from = 1, int to = kScreenCols) {
    std::u32string s;
    for (int c = from; c <= to; ++c) s += GetCharAt(r, c);
    return EncodeUtf8(s);
  }
  // The code page 437 code of the character at a cell.
  static int CodeAt(int row, int col) { return Cp437Code(GetCharAt(row, col)); }
};

}  // namespace kiplex
