/*
 * Keeps the picture of the screen as a grid of cells in memory, with a stack of boxes over it.
 * Drawing goes to the grid, and FlushScreen hands the grid and the cursor to the terminal.
 * OpenWindow saves the cells that a box and its shadow will cover and CloseWindow puts them back,
 * so windows close in the reverse order of opening. InitScreen has to come first, as flushing does
 * nothing before it. Rows and columns count from 1, and the state is shared by all callers.
 */
#include "tui/screen.h"

#include <algorithm>
#include <vector>

#include "host/char_width.h"
#include "host/clock.h"
#include "text/text.h"

namespace kiplex {

bool ColourMode = true;

namespace {

constexpr int kMaxDepth = 10;

// One entry of the window stack. box and boxAttr describe the box on this level, while saved and
// save hold the cells under the window opened above it. What a window covers is thus kept one
// level below its own.
struct Level {
  Rect box;
  uint8_t boxAttr = 0x07;
  Rect saved;
  std::vector<Cell> save;
  bool hasSave = false;
};

CellGrid gCells{};
// Element 0 is not used: depth 1 is the base level and kMaxDepth the last, so 9 windows can be
// open at once.
Level gLevels[kMaxDepth + 1];
int gDepth = 1;
Rect gWindow{1, 1, kScreenRows, kScreenCols};
int gCursorRow = 1, gCursorCol = 1;
bool gCursorShown = false;
bool gWanted = false;  // the program has started drawing
bool gTaken = false;   // the terminal is ours (taken at the first flush)

// Does not check the position, so callers test or clip first. Row 2, column 3 is index kScreenCols
// + 2.
Cell& At(int row, int col) { return gCells[(row - 1) * kScreenCols + (col - 1)]; }
// A character as one cell shows it (see text/text.h).
char32_t Shown(char32_t ch) { return CharWidth(ch) == 1 ? ch : kReplacement; }
bool OnScreen(int row, int col) {
  return row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols;
}

void SetWindowToInterior(const Rect& box) {
  // Height 0 marks a level without a box, whose interior would have a negative size.
  if (box.height == 0) return;
  gWindow = {box.top + 1, box.left + 1, box.height - 2, box.width - 2};
}

void CursorToWindowStart() {
  gCursorRow = gWindow.top;
  gCursorCol = gWindow.left;
}

// A box within the screen, two cells at least each way, whose top-left
// corner leaves room for that on the screen.
bool BoxFits(const Rect& box) {
  return box.top >= 1 && box.top <= kScreenRows - 2 && box.left >= 1 &&
         box.left <= kScreenCols - 2 && box.height >= 2 && box.width >= 2 &&
         box.top + box.height <= kScreenRows + 1 && box.left + box.width <= kScreenCols + 1;
}

struct FrameChars {
  char32_t h, v, tl, tr, bl, br;
};

FrameChars FrameOf(FrameStyle style) {
  auto c = [](unsigned char code) { return Cp437(code); };
  switch (style) {
    case FrameStyle::kSingle: return {c(0xC4), c(0xB3), c(0xDA), c(0xBF), c(0xC0), c(0xD9)};
    case FrameStyle::kDouble: return {c(0xCD), c(0xBA), c(0xC9), c(0xBB), c(0xC8), c(0xBC)};
    case FrameStyle::kSingleAcrossDoubleDown:
      return {c(0xC4), c(0xBA), c(0xD6), c(0xB7), c(0xD3), c(0xBD)};
    case FrameStyle::kDoubleAcrossSingleDown:
      return {c(0xCD), c(0xB3), c(0xD5), c(0xB8), c(0xD4), c(0xBE)};
    case FrameStyle::kNone: break;
  }
  // Without a frame style the border is still drawn, as blanks in the frame colour.
  return {U' ', U' ', U' ', U' ', U' ', U' '};
}

void DrawGeometry(const Rect& g, const WindowStyle& style) {
  const int t = g.top, l = g.left, h = g.height, w = g.width;
  const FrameChars f = FrameOf(style.frame);
  const uint8_t frameAttr = style.frameAttr, shadowAttr = style.shadowAttr;
  FillRect(t + 1, l + 1, h - 2, w - 2, U' ', style.boxAttr);
  FillRect(t, l + 1, 1, w - 2, f.h, frameAttr);
  FillRect(t + h - 1, l + 1, 1, w - 2, f.h, frameAttr);
  FillRect(t + 1, l, h - 2, 1, f.v, frameAttr);
  FillRect(t + 1, l + w - 1, h - 2, 1, f.v, frameAttr);
  PutChar(t, l, f.tl, frameAttr);
  PutChar(t, l + w - 1, f.tr, frameAttr);
  PutChar(t + h - 1, l, f.bl, frameAttr);
  PutChar(t + h - 1, l + w - 1, f.br, frameAttr);
  // A shadow changes colours and leaves the characters. Where the screen has room, a box at row 3,
  // column 2, 5 high and 10 wide, shades columns 12 and 13 from row 4 to 8, and row 8 from column
  // 4 to 13.
  if (style.shadow == ShadowSide::kRight) {
    const int r = std::min(l + w + 1, kScreenCols);
    const int b = std::min(t + h, kScreenRows);
    for (int col = l + w; col <= r; ++col) PaintAttr(t + 1, col, b - t, 1, shadowAttr);
    if (t + h <= kScreenRows) PaintAttr(t + h, l + 2, 1, r - (l + 2) + 1, shadowAttr);
  } else if (style.shadow == ShadowSide::kLeft) {
    const int s = std::max(l - 2, 1);
    const int b = std::min(t + h, kScreenRows);
    for (int col = s; col <= l - 1; ++col) PaintAttr(t + 1, col, b - t, 1, shadowAttr);
    if (t + h <= kScreenRows) PaintAttr(t + h, s, 1, (l + w - 3) - s + 1, shadowAttr);
  }
}

// What a box and its shadow cover: the shadow adds a row below and two
// columns on its side, as far as the screen reaches.
Rect CoveredBy(const Rect& box, ShadowSide shadow) {
  // This has to match the shadow in DrawGeometry, or CloseWindow would leave shaded cells behind.
  Rect area = box;
  if (shadow == ShadowSide::kNone) return area;
  if (box.top + box.height <= kScreenRows) ++area.height;
  for (int i = 0; i < 2; ++i) {
    if (shadow == ShadowSide::kRight && area.left + area.width <= kScreenCols) ++area.width;
    if (shadow == ShadowSide::kLeft && area.left > 1) {
      --area.left;
      ++area.width;
    }
  }
  return area;
}

}  // namespace

void PutChar(int row, int col, char32_t ch, uint8_t attr) {
  if (!OnScreen(row, col)) return;
  At(row, col) = Cell{Shown(ch), attr};
}

uint8_t GetAttrAt(int row, int col) { return OnScreen(row, col) ? At(row, col).attr : 0; }
char32_t GetCharAt(int row, int col) { return OnScreen(row, col) ? At(row, col).ch : U' '; }

void WriteStr(int row, int col, std::string_view text, uint8_t attr) {
  if (!OnScreen(row, col)) return;
  const std::u32string chars = DecodeText(text);
  const int n = std::min<int>(static_cast<int>(chars.size()), kScreenCols + 1 - col);
  for (int i = 0; i < n; ++i) At(row, col + i) = Cell{chars[i], attr};
}

void FillRect(int top, int left, int height, int width, char32_t ch, uint8_t attr) {
  if (height < 1 || width < 1 || top < 1 || top > kScreenRows || left < 1 || left > kScreenCols)
    return;
  // At does not check the column, so a row left uncut would run on into the next one.
  width = std::min(width, kScreenCols + 1 - left);
  ch = Shown(ch);
  for (int r = top; r < top + height && r <= kScreenRows; ++r)
    for (int c = left; c < left + width; ++c) At(r, c) = Cell{ch, attr};
}

// Unlike FillRect, this accepts a start off the screen: cells outside are skipped one by one.
void PaintAttr(int top, int left, int height, int width, uint8_t attr) {
  if (height < 1 || width < 1) return;
  width = std::min(width, kScreenCols + 1 - left);
  for (int r = top; r < top + height; ++r)
    for (int c = left; c < left + width; ++c)
      if (OnScreen(r, c)) At(r, c).attr = attr;
}

// Makes the box that of the current level without saving what it covers; OpenWindow saves first
// and then calls this.
void DrawBox(const Rect& box, const WindowStyle& style) {
  if (!BoxFits(box)) return;
  Level& level = gLevels[gDepth];
  level.box = box;
  level.boxAttr = style.boxAttr;
  SetWindowToInterior(level.box);

  Rect g = box;
  // The start is 2 rows high and has the same parity of width as the box, so steps of 2 end
  // exactly on the final width. A box 7 high and 11 wide at row 3, column 2 starts at row 5,
  // column 6, 2 high and 3 wide.
  if (style.opening == Opening::kGrowing) {
    g.top = box.top + box.height / 2 - 1;
    g.height = 2;
    g.left = box.left + box.width / 2 - 1;
    g.width = (box.width % 2 == 1) ? 3 : 2;
  }
  bool first = true;
  for (;;) {
    if (!first) {
      FlushScreen();
      TheClock().SleepMs(2);
      if (g.left > box.left) --g.left;
      if (g.width < box.width) g.width += 2;
      // The height grows by one row a step, so the top moves up on every other step to keep the
      // box centred.
      if (g.height % 2 == 1 && g.top > box.top) --g.top;
      if (g.height < box.height) ++g.height;
    }
    first = false;
    DrawGeometry(g, style);
    if (g.top <= box.top && g.left <= box.left && g.height >= box.height && g.width >= box.width)
      break;
  }
  CursorToWindowStart();
}

void OpenWindow(const Rect& box, const WindowStyle& style) {
  if (!BoxFits(box) || gDepth >= kMaxDepth) return;
  const Rect area = CoveredBy(box, style.shadow);
  Level& level = gLevels[gDepth];
  level.saved = area;
  level.save.clear();
  for (int r = area.top; r < area.top + area.height; ++r)
    for (int c = area.left; c < area.left + area.width; ++c) level.save.push_back(At(r, c));
  level.hasSave = true;
  // The save has to be complete by now: DrawBox writes to the level that gDepth names and paints
  // over the cells.
  ++gDepth;
  DrawBox(box, style);
}

void CloseWindow() {
  if (gDepth <= 1) return;
  --gDepth;
  Level& level = gLevels[gDepth];
  if (level.hasSave) {
    size_t i = 0;
    // save is a flat list, so the cells are read back in the order OpenWindow stored them.
    for (int r = level.saved.top; r < level.saved.top + level.saved.height; ++r)
      for (int c = level.saved.left; c < level.saved.left + level.saved.width; ++c)
        At(r, c) = level.save[i++];
  }
  level.save.clear();
  level.save.shrink_to_fit();
  level.hasSave = false;
  SetWindowToInterior(level.box);
  CursorToWindowStart();
}

void WriteInWindow(int row, int col, std::string_view text) {
  const Rect& b = gLevels[gDepth].box;
  if (row < 1 || row > b.height - 2 || col < 1 || col > b.width - 2) return;
  // In a box 10 wide, col 3 leaves 10 - 3 - 1 = 6 columns before the frame.
  WriteStr(b.top + row, b.left + col, CutText(text, b.width - col - 1), CurrentAttr());
}

void WriteCentred(int row, std::string_view text) {
  const Rect& b = gLevels[gDepth].box;
  if (row < 1 || row > b.height - 2) return;
  // Within the frame, never over it.
  const std::string cut = CutText(text, b.width - 2);
  WriteStr(b.top + row, b.left + (b.width - TextWidth(cut)) / 2, cut, CurrentAttr());
}

void WriteOnFrame(int position, uint8_t attr, std::string_view text) {
  const Rect& b = gLevels[gDepth].box;
  const std::string cut = CutText(text, b.width - 2);
  const int len = TextWidth(cut);
  const int row = position <= 3 ? b.top : b.top + b.height - 1;
  int col;
  // 1 to 3 are left, centre and right on the top line, 4 to 6 the same on the bottom one. On the
  // right, one cell of line stays before the corner: in a box 20 wide at column 2, a text of 4
  // takes columns 16 to 19, with the corner at 21.
  switch (position) {
    case 1:
    case 4: col = b.left + 2; break;
    case 2:
    case 5: col = b.left + (b.width - len) / 2; break;
    case 3:
    case 6: col = b.left + b.width - len - 2; break;
    default: return;
  }
  WriteStr(row, col, cut, attr);
}

int WindowDepth() { return gDepth; }
uint8_t CurrentAttr() { return gLevels[gDepth].boxAttr; }
Rect TopBox() { return gLevels[gDepth].box; }
Rect LogicalWindow() { return gWindow; }

void SetCursor(int row, int col) {
  gCursorRow = row;
  gCursorCol = col;
}
void SetCursorInWindow(int row, int col) {
  SetCursor(gWindow.top + row - 1, gWindow.left + col - 1);
}
int CursorRow() { return gCursorRow; }
int CursorCol() { return gCursorCol; }
void ShowCursor(bool shown) { gCursorShown = shown; }

// Does not take the terminal over yet; the first FlushScreen does that.
void InitScreen() {
  ColourMode = TheTerminal().Colours() >= 8;
  gWanted = true;
}

void RestoreScreen() {
  gWindow = {1, 1, kScreenRows, kScreenCols};
  if (gTaken) TheTerminal().End();
  gTaken = false;
  // With this cleared, a later flush does not take the terminal again until InitScreen has run.
  gWanted = false;
}

bool ScreenTaken() { return gTaken; }

void Bell() {
  if (gTaken) TheTerminal().Bell();
}

void FlushScreen() {
  // When Begin reports failure, gTaken stays false and the next flush tries again.
  if (gWanted && !gTaken) gTaken = TheTerminal().Begin();
  if (gTaken) TheTerminal().Present(gCells, gCursorRow, gCursorCol, gCursorShown);
}

void HandScreenToChild() {
  if (gTaken) TheTerminal().Suspend();
}

// gTaken stays true while the child has the screen. The flush then draws from the grid, which has
// kept the picture meanwhile.
void TakeScreenBack() {
  if (!gTaken) return;
  TheTerminal().Resume();
  FlushScreen();
}

const CellGrid& ScreenCells() { return gCells; }

// Resets the state kept here without a call to the terminal, even if that was taken.
void ResetScreen() {
  for (Level& level : gLevels) level = Level{};
  gDepth = 1;
  gWindow = {1, 1, kScreenRows, kScreenCols};
  gCells.fill(Cell{});
  gCursorRow = gCursorCol = 1;
  gCursorShown = false;
  gWanted = gTaken = false;
  ColourMode = true;
}

}  // namespace kiplex
