/*
 * Turns terminal events into a queue of key bytes and a current mouse state. Pump takes one event
 * and Apply sorts it: keys, wheel turns and accepted pastes end in gKeys, while other mouse
 * reports update the pointer cell and gButtons. Nothing arrives on its own; events are taken in
 * only while a caller polls or waits, and those calls send the screen before they look for new
 * events.
 */
#include "tui/input.h"

#include <deque>

#include "host/clock.h"
#include "host/key_decoder.h"
#include "host/terminal.h"
#include "tui/screen.h"

namespace kiplex {

bool MouseInUse = false;

namespace {

std::deque<uint8_t> gKeys;
int gMouseRow = 1, gMouseCol = 1;
int gButtons = 0;
int gShowCounter = 0;
void (*gResizeHandler)() = nullptr;
PasteUse gPasteUse = PasteUse::kDropped;
// Holds one paste only; a newer one replaces it.
struct WaitingPaste {
  bool waiting = false;
  bool refused = false;
  std::string text;
};
WaitingPaste gPaste;

// The keys of pasted text typed into an editor.
void TypePaste(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Skips the CR of a CR LF, so the pair becomes one blank.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    // Bytes from 0x80 to 0xFE pass, so UTF-8 characters arrive whole, one key per byte.
    if (c == '\r' || c == '\n' || c == '\t') gKeys.push_back(' ');
    else if (c >= 0x20 && c != 0x7F && c != 0xFF) gKeys.push_back(c);
  }
}

void TakeIn(const InputEvent& ev) {
  switch (gPasteUse) {
    case PasteUse::kDropped: TheTerminal().Bell(); break;
    case PasteUse::kTyped:
      if (ev.pasteRefused) TheTerminal().Bell();
      else TypePaste(ev.text);
      break;
    case PasteUse::kWhole:
      // A second paste before the first is taken replaces its text but leaves both key pairs
      // queued, so the reader must expect TakePaste to return false for one.
      gPaste = {true, ev.pasteRefused, ev.text};
      gKeys.push_back(0);
      gKeys.push_back(kPasteScanCode);
      break;
  }
}

constexpr int64_t kDoubleClickMs = 400;
struct ClosingClick {
  bool armed = false;
  int row = 0, col = 0;
  int64_t at = 0;
};
ClosingClick gClosingClick;
bool gDroppingPress = false;  // the second press of a closing double click is held

// Whether a mouse report belongs to the second press of a closing double click.
bool DropsReport(const MouseReport& m) {
  if (m.kind == MouseReport::kPress) {
    const ClosingClick c = gClosingClick;
    // Any press disarms it, matching or not, so only the very next press can be dropped.
    gClosingClick.armed = false;
    if (c.armed && c.row == m.row && c.col == m.col &&
        TheClock().NowMs() - c.at <= kDoubleClickMs && gButtons == 0) {
      gDroppingPress = true;
      return true;
    }
    return false;
  }
  // Motion and releases are swallowed until no button is left down. Apply then skips its update,
  // so gButtons never shows the dropped press.
  if (!gDroppingPress) return false;
  if (m.kind == MouseReport::kRelease && m.buttons == 0) gDroppingPress = false;
  return m.kind == MouseReport::kMove || m.kind == MouseReport::kRelease;
}

void Apply(const InputEvent& ev) {
  switch (ev.kind) {
    case InputEvent::kKey: gKeys.push_back(ev.key); break;
    case InputEvent::kMouse:
      if (!MouseInUse) break;  // the mouse is switched off: its reports mean nothing
      if (ev.mouse.kind == MouseReport::kWheelUp || ev.mouse.kind == MouseReport::kWheelDown) {
        // The wheel acts as PgUp and PgDn.
        gKeys.push_back(0);
        gKeys.push_back(ev.mouse.kind == MouseReport::kWheelUp ? scan::kPgUp : scan::kPgDn);
        break;
      }
      if (DropsReport(ev.mouse)) break;
      gMouseRow = ev.mouse.row;
      gMouseCol = ev.mouse.col;
      gButtons = ev.mouse.buttons;
      break;
    case InputEvent::kResize:
      if (gResizeHandler) gResizeHandler();
      FlushScreen();
      break;
    case InputEvent::kPaste: TakeIn(ev); break;
    case InputEvent::kNone: break;
  }
}

// Takes one event from the terminal, waiting up to timeoutMs.
bool Pump(int timeoutMs) {
  InputEvent ev;
  if (!TheTerminal().NextEvent(timeoutMs, ev)) return false;
  Apply(ev);
  return true;
}

}  // namespace

bool KeyPressed() {
  if (!gKeys.empty()) return true;
  FlushScreen();
  // Stop at a held button, so that a click is seen before its release.
  while (gKeys.empty() && !AnyButtonDown() && Pump(0)) {
  }
  return !gKeys.empty();
}

uint8_t ReadKey() {
  FlushScreen();
  while (gKeys.empty()) Pump(-1);
  const uint8_t k = gKeys.front();
  gKeys.pop_front();
  return k;
}

// Repeats until KeyPressed finds nothing more, so keys still waiting in the terminal are dropped
// as well as those in the queue.
void FlushKeyboard() {
  while (KeyPressed()) gKeys.clear();
  // A paste is no key typed ahead: the main screen still takes it.
  if (gPaste.waiting && gPasteUse == PasteUse::kWhole) {
    // The clearing took the paste's key pair too; without it the reader would not learn of the
    // text.
    gKeys.push_back(0);
    gKeys.push_back(kPasteScanCode);
  } else {
    gPaste = WaitingPaste{};
  }
}

bool WaitForInput(int timeoutMs) {
  FlushScreen();
  // Fixed once, because Pump also returns for events that do not end the wait, such as pointer
  // motion; each turn waits only for what is left.
  const int64_t deadline = TheClock().NowMs() + timeoutMs;
  for (;;) {
    // Tested before the time, so a key already queued counts even with a timeout of 0.
    if (!gKeys.empty() || (MouseInUse && gButtons != 0)) return true;
    int wait = -1;
    if (timeoutMs >= 0) {
      const int64_t left = deadline - TheClock().NowMs();
      if (left <= 0) return false;
      wait = static_cast<int>(left);
    }
    Pump(wait);
  }
}

bool WaitForEvent(int timeoutMs) {
  FlushScreen();
  return Pump(timeoutMs);
}

PasteUseScope::PasteUseScope(PasteUse use) : before_(gPasteUse) { gPasteUse = use; }
PasteUseScope::~PasteUseScope() { gPasteUse = before_; }

bool TakePaste(std::string& text, bool& refused) {
  if (!gPaste.waiting) return false;
  text = std::move(gPaste.text);
  refused = gPaste.refused;
  gPaste = WaitingPaste{};
  return true;
}

bool MouseReset() {
  gShowCounter = 0;
  return TheTerminal().HasMouse();
}
void ShowMouse() { ++gShowCounter; }
void HideMouse() { --gShowCounter; }
int MouseShowCounter() { return gShowCounter; }
// Cells count from 1 and units from 0: column 5 gives 32.
int MouseX() { return (gMouseCol - 1) * 8; }
int MouseY() { return (gMouseRow - 1) * 8; }
bool ButtonUp(int mask) { return (gButtons & mask) == 0; }
bool AnyButtonDown() { return (gButtons & 7) != 0; }
int MouseRow() { return gMouseRow; }
int MouseCol() { return gMouseCol; }
void SetTextPointer(int, int) {}

void MouseResume() {
  gButtons = 0;
  gMouseRow = gMouseCol = 1;
}

void WaitMouseRelease(int delay) {
  constexpr int32_t kDay = 8640000;
  FlushScreen();
  // The clock wraps at midnight, and the deadline with it: 8639900 + 255 gives 155.
  const int32_t deadline = (TheClock().HundredthsSinceMidnight() + delay) % kDay;
  for (;;) {
    if (!AnyButtonDown()) return;
    const int32_t d = TheClock().HundredthsSinceMidnight() - deadline;
    // A small positive distance means the deadline has passed. Before midnight in that example it
    // is 8639745, far above the limit of 36000 (six minutes), so the wait goes on.
    if (d >= 0 && d < 36000) return;
    // Sleep in the terminal until something arrives or the deadline is near.
    int32_t left = deadline - TheClock().HundredthsSinceMidnight();
    // Undoes the wrap: 155 - 8639900 + 8640000 gives 255 again.
    if (left < 0) left += kDay;
    // Hundredths become milliseconds; if the deadline arrives between the two clock readings, a
    // short wait of 10 ms is used.
    Pump(static_cast<int>(left > 0 ? left * 10 : 10));
  }
}

void ConsumeDoubleClick() {
  if (!MouseInUse) return;
  // Remembers the present pointer cell and time, against which DropsReport compares the next
  // press.
  gClosingClick = {true, gMouseRow, gMouseCol, TheClock().NowMs()};
}

// Leaves MouseInUse and the resize handler as they are.
void ResetInput() {
  gClosingClick = {};
  gDroppingPress = false;
  gKeys.clear();
  gButtons = 0;
  gMouseRow = gMouseCol = 1;
  gShowCounter = 0;
  gPasteUse = PasteUse::kDropped;
  gPaste = WaitingPaste{};
}

void SetResizeHandler(void (*handler)()) { gResizeHandler = handler; }

}  // namespace kiplex
