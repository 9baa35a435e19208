// Keyboard and mouse input: the key bytes typed ahead, and the mouse state
// (pointer cell, buttons held) kept from the terminal's press, motion and
// release reports. The mouse operations answer in driver units (8 a cell).
#pragma once

#include <cstdint>
#include <string>

namespace kiplex {

// The mouse is used at all; while false nothing touches it.
extern bool MouseInUse;

// Keyboard.
bool KeyPressed();     // a key byte is waiting (takes what has arrived, never waits)
uint8_t ReadKey();     // waits for the next key byte; mouse reports are taken meanwhile
void FlushKeyboard();  // drops every key typed ahead
// Waits until a key is waiting or a mouse button is down, or until timeoutMs
// passed (negative: no limit). Returns false on time-out.
bool WaitForInput(int timeoutMs);
// Waits for the next report of the terminal (a key, a mouse report or a
// resize) and takes it, or until timeoutMs passed (negative: no limit).
// Returns false on time-out. Used to follow a held button without polling.
bool WaitForEvent(int timeoutMs);

// A paste is text, never keys. Where it arrives it is dropped (with a
// bell: no box, list or menu takes one), typed as its characters (the text
// editors: line ends and tabs become blanks, no other control character
// passes) or handed whole to the main screen, which then reads the key
// 0 + kPasteScanCode and takes the text with TakePaste.
enum class PasteUse { kDropped, kTyped, kWhole };
constexpr uint8_t kPasteScanCode = 0xF0;
// Sets the use of pastes for its lifetime; the one before comes back after.
class PasteUseScope {
 public:
  explicit PasteUseScope(PasteUse use);
  ~PasteUseScope();
  PasteUseScope(const PasteUseScope&) = delete;
  PasteUseScope& operator=(const PasteUseScope&) = delete;

 private:
  PasteUse before_;
};
// The paste handed to the main screen: its text, or refused (larger than
// kPasteLimit). False when none waits.
bool TakePaste(std::string& text, bool& refused);

// Mouse driver operations.
bool MouseReset();  // whether a mouse is there; show counter := 0
void ShowMouse();
void HideMouse();
int MouseShowCounter();
int MouseX();             // (column - 1) * 8
int MouseY();             // (row - 1) * 8
bool ButtonUp(int mask);  // none of the masked buttons (1 left, 2 right, 4 middle) is down
bool AnyButtonDown();
void SetTextPointer(int first, int last);
void MouseResume();
// Returns when the buttons are released, or after delay hundredths of a
// second while one is held (also across midnight).
void WaitMouseRelease(int delay);
// The wait that ends a click once it has done its work, so that the press
// acts on nothing else: 2.55 seconds at most.
constexpr int kClickRelease = 255;

// A click that closed a box or a list is consumed with its double click: a
// second press at the same cell within the double-click time is dropped,
// with its motion and release.
void ConsumeDoubleClick();

// The mouse's cell, as widgets use it.
int MouseRow();
int MouseCol();

// Forgets typed-ahead keys and mouse state, for a fresh start.
void ResetInput();

// Called when the terminal reports a resize: everything is shown again.
// The default just sends the screen.
void SetResizeHandler(void (*handler)());

}  // namespace kiplex
