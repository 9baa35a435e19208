// A terminal without a screen, for tests and kiplex-script: the presented
// cells can be read back, and input is a queue that the driver fills with
// key bytes, mouse reports, clock advances and its own actions.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "host/clock.h"
#include "host/terminal.h"

namespace kiplex {

class HeadlessTerminal : public Terminal {
 public:
  explicit HeadlessTerminal(FakeClock& clock) : clock_(clock) {}

  bool Begin() override;
  void End() override;
  bool Active() const override { return active_; }
  void Present(const CellGrid& cells, int cursorRow, int cursorCol, bool cursorShown) override;
  bool NextEvent(int timeoutMs, InputEvent& ev) override;
  int Colours() const override { return colours_; }
  bool HasMouse() const override { return true; }
  void Suspend() override { active_ = false; }
  void Resume() override { active_ = true; }
  void Bell() override { ++bells_; }
  void SetClipboard(const std::string& text) override { clipboard_ = text; }

  // Input, taken by the program in the order given. Each call is one burst,
  // as a user types it: a poll (a wait of 0 ms) takes mouse reports, but
  // keys only from the burst already begun, so keys given ahead of a wait
  // are not flushed.
  void PushKeys(const std::string& bytes);
  // Text pasted in bracketed paste mode, as the terminal sends it (between
  // its markers): what the key decoder makes of it is queued.
  void PushPaste(const std::string& text);
  void PushEvent(const InputEvent& ev);
  void PushMouse(MouseReport::Kind kind, int row, int col, int buttons);
  void PushAdvance(int ms);                       // the fake clock moves on
  void PushAction(std::function<void()> action);  // run when reached
  bool QueueEmpty() const;

  // Called when the program waits and the queue is empty; it may fill the
  // queue, move the clock, or throw to end the program. timeoutMs < 0 means
  // the program waits without limit.
  void SetIdleHandler(std::function<void(int timeoutMs)> handler) { idle_ = std::move(handler); }

  void SetColours(int colours) { colours_ = colours; }
  CellGrid Cells() const;
  int CursorRow() const { return cursorRow_; }
  int CursorCol() const { return cursorCol_; }
  bool CursorShown() const { return cursorShown_; }
  int Presents() const { return presents_; }
  // Bells sounded, for tests of refused keys.
  int Bells() const { return bells_; }
  // What the program last put on the terminal's clipboard.
  const std::string& Clipboard() const { return clipboard_; }
  // Begin/End pairs seen, for tests of the terminal's life cycle.
  int Begins() const { return begins_; }

 private:
  struct Item {
    InputEvent event;
    int advanceMs = -1;
    std::function<void()> action;
    uint64_t burst = 0;
  };
  FakeClock& clock_;
  mutable std::mutex mu_;
  std::deque<Item> queue_;
  uint64_t bursts_ = 0;
  uint64_t lastBurst_ = 0;
  std::function<void(int)> idle_;
  CellGrid cells_{};
  int cursorRow_ = 1, cursorCol_ = 1;
  bool cursorShown_ = false;
  bool active_ = false;
  int colours_ = 16;
  int presents_ = 0;
  int bells_ = 0;
  int begins_ = 0;
  std::string clipboard_;
};

}  // namespace kiplex
