// The program's 25 x 80 screen and the window stack: cell primitives, framed
// boxes with shadows and the opening animation, boxes opened over the screen
// and closed so that exactly what they covered reappears. Rows and columns
// count from 1, and every call takes the row first. Text arguments are shown
// as text/text.h describes.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/terminal.h"
#include "tui/colours.h"
#include "tui/window_style.h"

namespace kiplex {

void PutChar(int row, int col, char32_t ch, uint8_t attr);
uint8_t GetAttrAt(int row, int col);
char32_t GetCharAt(int row, int col);
void WriteStr(int row, int col, std::string_view text, uint8_t attr);
void FillRect(int top, int left, int height, int width, char32_t ch, uint8_t attr);
void PaintAttr(int top, int left, int height, int width, uint8_t attr);

// DrawBox draws a box and makes it the top level's box without saving what
// it covers (the main screen's frame); OpenWindow saves what the box and its
// shadow cover first, for CloseWindow to put back. A box that does not fit
// the screen is refused.
void DrawBox(const Rect& box, const WindowStyle& style);
void OpenWindow(const Rect& box, const WindowStyle& style);
void CloseWindow();
void WriteInWindow(int row, int col, std::string_view text);
void WriteCentred(int row, std::string_view text);
void WriteOnFrame(int position, uint8_t attr, std::string_view text);

// The window stack as the drawing code sees it.
int WindowDepth();
// The attribute of the top box, which the window writes use.
uint8_t CurrentAttr();
// The box recorded at the top level (height 0 when none was drawn).
Rect TopBox();
// The logical window: the interior of the top box, or the whole screen.
Rect LogicalWindow();

// The hardware cursor: absolute placement, and placement relative to the
// logical window (row, column from 1), as the editors use it.
void SetCursor(int row, int col);
void SetCursorInWindow(int row, int col);
int CursorRow();
int CursorCol();
void ShowCursor(bool shown);

// Start and end: take the screen (keeping what it showed) and give it back.
// The terminal itself is taken at the first flush, so that a program that
// ends before drawing anything never touches it.
void InitScreen();
void RestoreScreen();
bool ScreenTaken();
// Sends the screen to the terminal; done before every wait and pause.
void FlushScreen();
// Sounds the terminal's bell.
void Bell();
// Hands the terminal to a child process (normal mode, normal screen) and
// takes it back, showing the whole screen again.
void HandScreenToChild();
void TakeScreenBack();
// The whole grid, for the terminal layer and tests.
const CellGrid& ScreenCells();
// Forgets every box, clears the screen and forgets that the terminal was
// taken (without touching it), for a fresh start of the program.
void ResetScreen();

}  // namespace kiplex
