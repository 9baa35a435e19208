// The user's terminal as the program sees it: a 25 x 80 grid of cells going
// out, and key bytes, mouse reports and resizes coming in. Two implementations:
// the real one (ncursesw on /dev/tty) and the headless one used by tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kiplex {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;

// One screen cell: a Unicode code point (code page 437 bytes are stored as
// their Unicode glyphs) and the attribute byte (fg + 16 * bg + 128 blink).
struct Cell {
  char32_t ch = U' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell& o) const { return ch == o.ch && attr == o.attr; }
  bool operator!=(const Cell& o) const { return !(*this == o); }
};

using CellGrid = std::array<Cell, kScreenRows * kScreenCols>;

// Mouse buttons as the program counts them: 1 left, 2 right, 4 middle.
// The wheel turns up or down by one step a report.
struct MouseReport {
  enum Kind { kPress, kMove, kRelease, kWheelUp, kWheelDown } kind = kPress;
  int row = 1;  // 1-based screen cell
  int col = 1;
  int buttons = 0;  // buttons held after this report
};

// The largest paste taken; a larger one arrives as refused, without its text.
constexpr size_t kPasteLimit = 1 << 20;

struct InputEvent {
  enum Kind { kNone, kKey, kMouse, kResize, kPaste } kind = kNone;
  uint8_t key = 0;  // kKey: one byte of the program's key codes (0 + scan for extended keys)
  MouseReport mouse;
  // kPaste: the pasted text as data (no control or escape sequence left in
  // it but tabs and line ends), or empty and refused when it was too large.
  std::string text;
  bool pasteRefused = false;
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Takes the terminal: raw mode, alternate screen, mouse reporting.
  // Returns false when there is no terminal to take.
  virtual bool Begin() = 0;
  // Gives the terminal back as it was found. Safe to call when not begun.
  virtual void End() = 0;
  virtual bool Active() const = 0;
  // Shows the grid (only the cells that changed) and the cursor.
  virtual void Present(const CellGrid& cells, int cursorRow, int cursorCol, bool cursorShown) = 0;
  // Waits up to timeoutMs (negative: without limit) for the next event.
  // Returns false when the time ran out.
  virtual bool NextEvent(int timeoutMs, InputEvent& ev) = 0;
  // Number of colours the terminal offers (at least 8 means a colour display).
  virtual int Colours() const = 0;
  // Whether mouse reports can arrive at all.
  virtual bool HasMouse() const = 0;
  // Hands the terminal to a child process (normal mode, normal screen) and back.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // Sounds the terminal's bell (a key that cannot be taken).
  virtual void Bell() = 0;
  // Puts the text on the terminal's clipboard (the OSC 52 sequence).
  virtual void SetClipboard(const std::string& text) = 0;
};

// The terminal in use; set once by the program's entry (real) or by a test
// harness (headless).
Terminal& TheTerminal();
void SetTerminal(Terminal* terminal);

}  // namespace kiplex
