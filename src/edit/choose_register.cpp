/*
 * Shows the memory registers in a window and waits until the user picks one or gives up. SlotOf
 * maps a key to its cells and KeyAt maps a clicked cell back to its key, so the two share one
 * layout and have to change together. ChooseRegister turns a click into the key shown there and
 * then tests it like a typed one, so recall mode refuses an empty register either way.
 */
#include "edit/choose_register.h"

#include <cstdint>
#include <string>

#include "bib/registers.h"
#include "text/text.h"
#include "tui/colours.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/widgets.h"

namespace kiplex {

namespace {

constexpr int kTop = 4, kLeft = 3, kHeight = 20, kWidth = 76;
constexpr int kSeparatorCol = 41;
constexpr int kFirstRow = 5;

struct Slot {
  int row, labelCol, textCol, width;
};

// Where a register is shown: "A".."R" down the left column, "S".."Z" and
// then "0".."9" down the right one.
Slot SlotOf(char key) {
  // The frame leaves rows 5 to 22 for text: "A" to "R" fill them on the left, while on the right
  // "S" to "Z" take rows 5 to 12 and the digits rows 13 to 22, so "3" is on row 16.
  if (key >= 'A' && key <= 'R') return {kFirstRow + (key - 'A'), 4, 7, 34};
  if (key >= 'S' && key <= 'Z') return {kFirstRow + (key - 'S'), 42, 45, 33};
  return {kFirstRow + 8 + (key - '0'), 42, 45, 33};
}

// The register shown at a screen cell, or 0.
char KeyAt(int row, int col) {
  if (col <= 3 || col >= 78 || col == kSeparatorCol || row <= 4 || row >= 23) return 0;
  if (col < kSeparatorCol) return static_cast<char>('A' + (row - kFirstRow));
  if (row <= 12) return static_cast<char>('S' + (row - kFirstRow));
  return static_cast<char>('0' + (row - 13));
}

bool OnCloseButton(int row, int col) { return row == kTop && col >= 5 && col <= 7; }

void DrawRegisters(const RegisterTable& registers) {
  const uint8_t text = Colour(kList1), label = Colour(kList3);
  for (char key = '0'; key <= 'Z'; ++key) {
    if (!IsRegisterKey(key)) continue;
    const Slot s = SlotOf(key);
    WriteStr(s.row, s.labelCol, std::string(1, key) + ":", label);
    const std::string& value = registers[key];
    if (value.empty()) continue;
    const std::string shown = CutText(value, s.width);
    WriteStr(s.row, s.textCol, shown + std::string(s.width - TextWidth(shown), ' '), text);
  }
}

}  // namespace

char ChooseRegister(const RegisterTable& registers, bool recall) {
  if (recall && !registers.AnyHeld()) {
    ShowError(" All memory registers are empty! ");
    return 0;
  }
  if (MouseInUse) WaitMouseRelease(kClickRelease);
  const uint8_t list1 = Colour(kList1);
  OpenWindow({kTop, kLeft, kHeight, kWidth}, PlainBox(list1));
  FillRect(kFirstRow, kSeparatorCol, 18, 1, Cp437(0xB3), list1);
  DrawRegisters(registers);
  if (MouseInUse) WriteOnFrame(1, list1, kCloseButton);

  char result = 0;
  for (;;) {
    uint8_t key = ReadKeyOrMouse();
    if (key == kKeyMouse) {
      const int col = MouseCol(), row = MouseRow();
      if (MouseInUse) WaitMouseRelease(kClickRelease);
      if (OnCloseButton(row, col)) break;
      key = static_cast<uint8_t>(KeyAt(row, col));
      // A click on the frame or the separator names no register and must not reach the key tests
      // below.
      if (key == 0) continue;
    } else if (MouseInUse) {
      WaitMouseRelease(kClickRelease);
    }
    if (key == kKeyExtended) {
      // The second read takes the scan code, which could otherwise pass for a typed register key.
      ReadKey();
      continue;
    }
    if (key == kKeyEsc) break;
    if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 'a' + 'A');
    const char k = static_cast<char>(key);
    if (!IsRegisterKey(k) || (recall && registers[k].empty())) continue;
    result = k;
    break;
  }
  CloseWindow();
  return result;
}

}  // namespace kiplex
