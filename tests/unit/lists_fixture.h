// A fixture for the entry screens: the store fixture's files and moves, with
// the screen and input on the headless terminal. Input is queued ahead; a
// screen that waits for more input than was queued fails the test.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "headless_screen.h"
#include "host/clock.h"
#include "host/headless_terminal.h"
#include "store_fixture.h"
#include "text/text.h"
#include "tui/colours.h"
#include "tui/input.h"
#include "tui/screen.h"

namespace kiplex {

class ListsTest : public StoreTest {
 protected:
  FakeClock clock;
  std::unique_ptr<HeadlessTerminal> term;

  void SetUp() override {
    StoreTest::SetUp();
    term = std::make_unique<HeadlessTerminal>(clock);
    StartHeadlessScreen(*term, clock, false);
    term->SetIdleHandler([](int timeoutMs) {
      if (timeoutMs < 0) throw std::runtime_error("the screen waits for more input");
    });
  }
  void TearDown() override {
    RestoreScreen();
    StoreTest::TearDown();
  }

  // `count` articles e1.., each five lines, after one comment line: entry i's
  // header is on line 5 i - 3.
  static std::string Articles(int count, const std::string& prefix = "e") {
    std::string text = "% test entries\n";
    for (int i = 1; i <= count; ++i)
      text += "@article{" + prefix + std::to_string(i) + ",\n  author = {Author " +
              std::to_string(i) + "},\n  year = " + std::to_string(1900 + i) + "\n}\n\n";
    return text;
  }

  static const std::string kUp, kDown, kLeft, kRight, kPgUp, kPgDn, kEnd;

  void Keys(const std::string& keys) { term->PushKeys(keys); }
  void Click(int row, int col) {
    term->PushMouse(MouseReport::kPress, row, col, 1);
    term->PushMouse(MouseReport::kRelease, row, col, 0);
  }
  // Runs `check` once the input queued before it has been handled.
  void Then(std::function<void()> check) { term->PushAction(std::move(check)); }

  static std::string Text(int row, int col = 1, int len = kScreenCols) {
    std::u32string s;
    for (int c = col; c < col + len && c <= kScreenCols; ++c) s += GetCharAt(row, c);
    return EncodeUtf8(s);
  }
  // The top frame line of the box at row 3, where the page title stands.
  static std::string TopLine() { return Text(3); }
  static void ExpectTitle(const std::string& title) {
    EXPECT_NE(TopLine().find(title), std::string::npos) << TopLine();
  }
};

inline const std::string ListsTest::kUp = std::string("\0\x48", 2);
inline const std::string ListsTest::kDown = std::string("\0\x50", 2);
inline const std::string ListsTest::kLeft = std::string("\0\x4B", 2);
inline const std::string ListsTest::kRight = std::string("\0\x4D", 2);
inline const std::string ListsTest::kPgUp = std::string("\0\x49", 2);
inline const std::string ListsTest::kPgDn = std::string("\0\x51", 2);
inline const std::string ListsTest::kEnd = std::string("\0\x4F", 2);

}  // namespace kiplex
