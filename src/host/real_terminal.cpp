#include "host/real_terminal.h"

#include <curses.h>

#include <deque>

namespace kiplex {

namespace {

class CursesTerminal : public Terminal {
 public:
  bool Begin() override {
    if (active_) return true;
    if (!initscr()) return false;
    raw();
    noecho();
    keypad(stdscr, TRUE);
    active_ = true;
    return true;
  }
  void End() override {
    if (!active_) return;
    endwin();
    active_ = false;
  }
  bool Active() const override { return active_; }
  void Present(const CellGrid& cells, int cursorRow, int cursorCol, bool cursorShown) override {
    for (int r = 0; r < kScreenRows; ++r)
      for (int c = 0; c < kScreenCols; ++c) {
        wchar_t w[2] = {static_cast<wchar_t>(cells[r * kScreenCols + c].ch), 0};
        mvaddnwstr(r, c, w, 1);
      }
    curs_set(cursorShown ? 1 : 0);
    move(cursorRow - 1, cursorCol - 1);
    refresh();
  }
  bool NextEvent(int timeoutMs, InputEvent& ev) override {
    if (!pending_.empty()) {
      ev.kind = InputEvent::kKey;
      ev.key = pending_.front();
      pending_.pop_front();
      return true;
    }
    timeout(timeoutMs);
    const int ch = getch();
    if (ch == ERR) return false;
    ev.kind = InputEvent::kKey;
    ev.key = static_cast<uint8_t>(ch);
    return true;
  }
  int Colours() const override { return 16; }
  bool HasMouse() const override { return false; }
  void Suspend() override { End(); }
  void Resume() override { Begin(); }

 private:
  bool active_ = false;
  std::deque<uint8_t> pending_;
};

}  // namespace

std::unique_ptr<Terminal> MakeRealTerminal() { return std::make_unique<CursesTerminal>(); }

}  // namespace kiplex
