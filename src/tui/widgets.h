// The dialog widgets: the wait for a key or a mouse press, message and error
// boxes, questions with two or three buttons, the pull-down menu and the menu
// bar on row 1, and picking up the word under a click. All are modal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/scan_codes.h"
#include "tui/screen.h"
#include "tui/window_style.h"

namespace kiplex {

// Key codes of the program: one byte a key; 0 announces an extended key
// whose scan code is the next byte; 255 stands for a mouse press.
enum KeyCode : uint8_t {
  kKeyExtended = 0,
  kKeyCtrlA = 1,
  kKeyCtrlC = 3,
  kKeyBackspace = 8,
  kKeyTab = 9,
  kKeyEnter = 13,
  kKeyCtrlU = 21,
  kKeyCtrlW = 23,
  kKeyEsc = 27,
  kKeyMouse = 255
};
// The extended keys the screens read: those the terminal reports
// (host/scan_codes.h) and the Alt letters they take.
enum ScanCode : uint8_t {
  kScanShiftTab = scan::kShiftTab,
  kScanAltE = 0x12,
  kScanAltR = 0x13,
  kScanAltA = 0x1E,
  kScanAltS = 0x1F,
  kScanAltC = 0x2E,
  kScanHome = scan::kHome,
  kScanUp = scan::kUp,
  kScanPgUp = scan::kPgUp,
  kScanLeft = scan::kLeft,
  kScanRight = scan::kRight,
  kScanEnd = scan::kEnd,
  kScanDown = scan::kDown,
  kScanPgDn = scan::kPgDn,
  kScanIns = scan::kIns,
  kScanDel = scan::kDel,
  kScanCtrlLeft = scan::kCtrlLeft,
  kScanCtrlRight = scan::kCtrlRight,
  kScanCtrlEnd = scan::kCtrlEnd,
  kScanCtrlPgDn = scan::kCtrlPgDn,
  kScanCtrlHome = scan::kCtrlHome,
  kScanCtrlPgUp = scan::kCtrlPgUp
};

struct MenuRecord {
  std::string
      items[17];  // 1..16 (a format menu with twelve formats has 16), at most 40 characters each
  int count = 0;
  int selected = 1;  // highlighted on entry; the chosen item on return
  int style = 1;     // 0 none, 1 whole row, 2 item text, 3 "=>" marker
  bool hotKeysOn = true;
  std::string hotKeys;  // character i is the key of item i
};

struct MenuBarRecord {
  int count = 0;           // at most 10
  std::string items[11];   // 1..10, with their own blanks, e.g. " Next "
  int columns[11] = {};    // screen column where each item starts
  std::string hotKeys;     // character i is the key of item i
  bool pullDown[11] = {};  // the item opens a pull-down menu
  bool findKeys = false;   // "/" and "?" end the bar with kBarFind and kBarFindBack
};

// Menu-bar results besides 1..count.
enum MenuBarCode {
  kBarNextPage = 11,
  kBarPrevPage = 12,
  kBarFirst = 13,
  kBarLast = 14,
  kBarFind = 15,
  kBarFindBack = 16,
  kBarPaste = 17,  // text was pasted (see TakePaste)
  kBarWorkArea = 127
};

// The close button on the top left of the frame of a box the mouse can
// close; its word for GrabWord is made of "[", "]" and the square.
inline const std::string kCloseButton = "[■]";

uint8_t ReadKeyOrMouse();
// Word under the cell (row, column 1..80) made of characters in `set`;
// firstCol 0 when the cell's character is not in the set.
struct GrabbedWord {
  std::string word;
  int firstCol = 0;
  uint8_t attr = 0;
};
GrabbedWord GrabWord(int row, int col, const std::string& set);

// The text cut into lines of at most `width` characters at blanks, as the
// boxes show it: a line ends before the last blank that keeps it within the
// width, and that blank goes; only a word longer than the whole width is cut.
std::vector<std::string> WrapAtBlanks(const std::string& text, int width);

// A box widens with its text up to the screen, then wraps it (WrapAtBlanks).
void MessageBox(const std::string& text, uint8_t boxAttr, uint8_t buttonAttr);
void ShowMessage(const std::string& text);
void ShowError(const std::string& text);
bool AskTwo(const std::string& text, const std::string& title, const std::string& first,
            const std::string& second);
int AskThree(const std::string& text, const std::string& first, const std::string& second,
             const std::string& third);
bool AskYesNo(const std::string& text);
// The menu run in the box (opened by the caller): items from the box's second
// row, the choice left in the menu record.
void VerticalMenu(MenuRecord& menu, const Rect& box);
// A pull-down box of the menu's height at (row, col): opened with its shadow,
// the menu run in it, closed again; the choice is left in the menu record.
void RunMenuBox(MenuRecord& menu, int row, int col, int width);
void MenuBar(const MenuBarRecord& bar, int& selected, bool& pending);

// The whole screen below the menu bar: the entry window, the editors.
constexpr Rect kBelowMenuBar{2, 1, kScreenRows - 1, kScreenCols};

// The scroll buttons of a box the mouse can scroll: up arrows on its top
// corners, down arrows on its bottom ones.
void PutScrollArrows(const Rect& box, uint8_t attr);

}  // namespace kiplex
