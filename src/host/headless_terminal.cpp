/*
 * Stands in for a terminal without a screen or keyboard: the last picture presented is kept for
 * reading back, and input comes from a queue filled by the Push methods. NextEvent takes items
 * from its front, moving a clock instead of waiting and running queued actions on the way. One
 * mutex guards queue and picture, and burst numbers tell which keys arrived together.
 */
#include "host/headless_terminal.h"

#include "host/key_decoder.h"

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

// A negative timeout waits until an event comes; otherwise an empty queue moves the clock on by
// the timeout and gives false.
bool HeadlessTerminal::NextEvent(int timeoutMs, InputEvent& ev) {
  for (;;) {
    Item item;
    {
      std::unique_lock<std::mutex> lock(mu_);
      // A poll sees mouse reports, but of the keys only the rest of the
      // burst already begun: the user types the next key when the program
      // waits for it, so keys given ahead are not lost to a flush.
      if (timeoutMs == 0 && (queue_.empty() || (queue_.front().event.kind == InputEvent::kKey &&
                                                queue_.front().burst != lastBurst_)))
        return false;
      if (queue_.empty()) {
        // The lock is released so that the idle callback can push input; the queue must then be
        // looked at again.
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
      // PushKeys("ab") gives both keys one number, so once a is taken a poll may take b, but not a
      // key pushed separately.
      lastBurst_ = item.burst;
    }
    // Runs after the lock's scope has ended, so an action may itself push items.
    if (item.action) {
      item.action();
      continue;
    }
    if (item.advanceMs >= 0) {
      clock_.Advance(item.advanceMs);
      // Queued time ends a limited wait without an event; an unlimited one goes on to the next
      // item.
      if (timeoutMs >= 0) return false;
      continue;
    }
    ev = item.event;
    return true;
  }
}

// The text is put between the bracketed-paste marks and decoded; each resulting event becomes a
// burst of its own.
void HeadlessTerminal::PushPaste(const std::string& text) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[200~" + text + "\x1b[201~");
  InputEvent ev;
  while (decoder.Take(ev)) PushEvent(ev);
}

void HeadlessTerminal::PushKeys(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mu_);
  ++bursts_;
  // Unsigned, so that byte 0xE9 becomes key 233 and not a negative number.
  for (unsigned char b : bytes) {
    Item item;
    item.event.kind = InputEvent::kKey;
    item.event.key = b;
    item.burst = bursts_;
    queue_.push_back(std::move(item));
  }
}

void HeadlessTerminal::PushEvent(const InputEvent& ev) {
  std::lock_guard<std::mutex> lock(mu_);
  Item item;
  item.event = ev;
  item.burst = ++bursts_;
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
  item.burst = ++bursts_;
  queue_.push_back(std::move(item));
}

void HeadlessTerminal::PushAction(std::function<void()> action) {
  std::lock_guard<std::mutex> lock(mu_);
  Item item;
  item.action = std::move(action);
  item.burst = ++bursts_;
  queue_.push_back(std::move(item));
}

bool HeadlessTerminal::QueueEmpty() const {
  std::lock_guard<std::mutex> lock(mu_);
  return queue_.empty();
}

}  // namespace kiplex
