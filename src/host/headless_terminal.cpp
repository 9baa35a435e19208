#include "host/headless_terminal.h"

namespace kiplex {

bool HeadlessTerminal::Begin() {
  active_ = true;
  ++begins_;
  return true;
}

void HeadlessTerminal::End() { active_ = false; }

void HeadlessTerminal::Present(const CellGrid& cells, int cursorRow, int cursorCol,
                               bool cursorShown) {
  std::lock_guard<std::mutex> lock(mu_);
  cells_ = cells;
  cursorRow_ = cursorRow;
  cursorCol_ = cursorCol;
  cursorShown_ = cursorShown;
  ++presents_;
}

CellGrid HeadlessTerminal::Cells() const {
  std::lock_guard<std::mutex> lock(mu_);
  return cells_;
}

bool HeadlessTerminal::NextEvent(int timeoutMs, InputEvent& ev) {
  for (;;) {
    Item item;
    {
      std::unique_lock<std::mutex> lock(mu_);
      if (queue_.empty()) {
        if (timeoutMs == 0) return false;  // a poll, not a wait
        lock.unlock();
        if (idle_) idle_(timeoutMs);
        lock.lock();
        if (queue_.empty()) {
          if (timeoutMs >= 0) {
            clock_.Advance(timeoutMs);
            return false;
          }
          continue;
        }
      }
      item = std::move(queue_.front());
      queue_.pop_front();
    }
    if (item.action) {
      item.action();
      continue;
    }
    if (item.advanceMs >= 0) {
      clock_.Advance(item.advanceMs);
      if (timeoutMs >= 0) return false;
      continue;
    }
    ev = item.event;
    return true;
  }
}

void HeadlessTerminal::PushKeys(const std::string& bytes) {
  for (unsigned char b : bytes) {
    InputEvent ev;
    ev.kind = InputEvent::kKey;
    ev.key = b;
    PushEvent(ev);
  }
}

void HeadlessTerminal::PushEvent(const InputEvent& ev) {
  std::lock_guard<std::mutex> lock(mu_);
  Item item;
  item.event = ev;
  queue_.push_back(std::move(item));
}

void HeadlessTerminal::PushMouse(MouseReport::Kind kind, int row, int col, int buttons) {
  InputEvent ev;
  ev.kind = InputEvent::kMouse;
  ev.mouse.kind = kind;
  ev.mouse.row = row;
  ev.mouse.col = col;
  ev.mouse.buttons = buttons;
  PushEvent(ev);
}

void HeadlessTerminal::PushAdvance(int ms) {
  std::lock_guard<std::mutex> lock(mu_);
  Item item;
  item.advanceMs = ms;
  queue_.push_back(std::move(item));
}

void HeadlessTerminal::PushAction(std::function<void()> action) {
  std::lock_guard<std::mutex> lock(mu_);
  Item item;
  item.action = std::move(action);
  queue_.push_back(std::move(item));
}

bool HeadlessTerminal::QueueEmpty() const {
  std::lock_guard<std::mutex> lock(mu_);
  return queue_.empty();
}

}  // namespace kiplex
