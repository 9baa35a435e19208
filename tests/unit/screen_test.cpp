/*
 * Checks the text screen by calling its drawing functions and comparing the resulting cells,
 * attributes, window and cursor with worked values. Cells, the stack of boxes, the current
 * attribute and the window are state shared by all the calls, so a test that wants to prove that a
 * call is ignored copies the grid first and compares it afterwards. The drawing calls change the
 * grid; the terminal sees it at a flush or during the growing of a box. The tests of that last
 * part use their own fixture with a recording terminal and a fake clock, set before the screen is
 * initialised.
 */
#include "tui/screen.h"

#include <gtest/gtest.h>

#include <vector>

#include "fresh_globals.h"
#include "headless_fixture.h"

namespace kiplex {
namespace {

using ScreenTest = HeadlessTest;

// The boxes of these tests: one attribute, a double frame unless given, and
// a shadow in 0x07 on the side asked for.
WindowStyle Style(uint8_t attr, ShadowSide shadow = ShadowSide::kNone) {
  return PlainBox(attr).WithShadow(shadow);
}

// The background fills bits 4 to 6 and the foreground the low four bits. A foreground from 16 up
// sets the top bit and counts from 16 again: 20 on 1 gives 0x80 + 0x10 + 4 = 0x94.
TEST(MakeAttr, CombinesColoursAndMapsHighForegroundsToBlinking) {
  struct Case {
    int fg, bg;
    uint8_t attr;
  } cases[] = {{7, 0, 0x07},  {15, 1, 0x1F}, {0, 7, 0x70},
               {20, 1, 0x94}, {16, 0, 0x80}, {31, 7, 0xFF}};
  for (const Case& c : cases) EXPECT_EQ(MakeAttr(c.fg, c.bg), c.attr) << c.fg << "," << c.bg;
}

TEST_F(ScreenTest, WriteStrStopsAtColumnEightyAndIgnoresCellsOffTheScreen) {
  // Columns 75 to 80 take six characters, so "012345" is written and "6789" is dropped.
  WriteStr(3, 75, "0123456789", 0x1E);
  EXPECT_EQ(Row(3, 74, 80), " 012345");
  EXPECT_EQ(GetAttrAt(3, 80), 0x1E);
  EXPECT_EQ(GetCharAt(4, 1), U' ');  // nothing wrapped onto the next row
  const CellGrid before = ScreenCells();
  // Each start lies one step past a limit of the grid of 25 rows and 80 columns. Such a call must
  // leave the whole screen alone, not just the cells outside.
  WriteStr(0, 5, "x", 0x1E);
  WriteStr(26, 5, "x", 0x1E);
  WriteStr(5, 0, "x", 0x1E);
  WriteStr(5, 81, "x", 0x1E);
  EXPECT_TRUE(ScreenCells() == before);
}

TEST_F(ScreenTest, WriteStrCountsCharactersNotBytes) {
  // The four letters take eight bytes in UTF-8. Three of them fit in columns 78 to 80; a cut
  // counted in bytes would end too early or split a letter.
  WriteStr(1, 78, "äöüß", 0x07);
  EXPECT_EQ(Row(1, 78, 80), "äöü");
}

TEST_F(ScreenTest, FillRectAndPaintAttrCutTheWidthAtTheRightEdge) {
  // A width of 10 from column 78 is cut to 3, and the rest must not run on into the next row.
  FillRect(2, 78, 2, 10, U'#', 0x2A);
  EXPECT_EQ(Row(2, 77, 80), " ###");
  EXPECT_EQ(Row(3, 77, 80), " ###");
  EXPECT_EQ(GetCharAt(3, 1), U' ');
  PaintAttr(2, 79, 1, 10, 0x4C);
  EXPECT_EQ(GetAttrAt(2, 78), 0x2A);
  EXPECT_EQ(GetAttrAt(2, 79), 0x4C);
  EXPECT_EQ(GetCharAt(2, 79), U'#');  // characters stay
  const CellGrid before = ScreenCells();
  // A rectangle that starts off the screen is dropped whole: the first one would reach row 1, yet
  // nothing is painted there. A height or width of zero paints nothing either.
  FillRect(0, 1, 2, 2, U'x', 0x11);
  FillRect(5, 81, 2, 2, U'x', 0x11);
  FillRect(5, 5, 0, 2, U'x', 0x11);
  PaintAttr(5, 5, 2, 0, 0x11);
  EXPECT_TRUE(ScreenCells() == before);
}

// ---- Boxes -----------------------------------------------------------------

TEST_F(ScreenTest, FrameStylesUseTheirCharacters) {
  // The frame characters are given as code page 437 codes: across, down, then the corners top
  // left, top right, bottom left and bottom right.
  struct Case {
    FrameStyle style;
    int h, v, tl, tr, bl, br;
  } cases[] = {
      {FrameStyle::kSingle, 0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9},
      {FrameStyle::kDouble, 0xCD, 0xBA, 0xC9, 0xBB, 0xC8, 0xBC},
      {FrameStyle::kSingleAcrossDoubleDown, 0xC4, 0xBA, 0xD6, 0xB7, 0xD3, 0xBD},
      {FrameStyle::kDoubleAcrossSingleDown, 0xCD, 0xB3, 0xD5, 0xB8, 0xD4, 0xBE},
      {FrameStyle::kNone, ' ', ' ', ' ', ' ', ' ', ' '},
  };
  for (const Case& c : cases) {
    // The dots wipe out the box of the case before and show where this box ends: it covers rows 4
    // to 8 and columns 10 to 17, so the dots at column 9 and in row 9 must survive, while the
    // interior turns blank.
    FillRect(1, 1, 25, 80, U'.', 0x07);
    DrawBox({4, 10, 5, 8}, PlainBox(0x1F).WithFrameAttr(0x1E).WithFrame(c.style));
    const int style = static_cast<int>(c.style);
    EXPECT_EQ(CodeAt(4, 10), c.tl) << style;
    EXPECT_EQ(CodeAt(4, 11), c.h) << style;
    EXPECT_EQ(CodeAt(4, 17), c.tr) << style;
    EXPECT_EQ(CodeAt(5, 10), c.v) << style;
    EXPECT_EQ(CodeAt(7, 17), c.v) << style;
    EXPECT_EQ(CodeAt(8, 10), c.bl) << style;
    EXPECT_EQ(CodeAt(8, 14), c.h) << style;
    EXPECT_EQ(CodeAt(8, 17), c.br) << style;
    EXPECT_EQ(GetAttrAt(4, 10), 0x1E);
    EXPECT_EQ(Row(5, 11, 16), "      ");
    EXPECT_EQ(GetAttrAt(5, 11), 0x1F);
    EXPECT_EQ(Row(4, 9, 9), ".");
    EXPECT_EQ(Row(9, 10, 10), ".");
  }
}

TEST_F(ScreenTest, DrawBoxRecordsTheBoxAndPutsWindowAndCursorInside) {
  // The window is the box less its frame: top 2 + 1, left 1 + 1, height 24 - 2 and width 80 - 2.
  // DrawBox leaves the depth at 1, the value it also has with no box at all; OpenWindow is what
  // raises it.
  DrawBox({2, 1, 24, 80}, PlainBox(0x70));
  EXPECT_EQ(CurrentAttr(), 0x70);
  const Rect w = LogicalWindow();
  EXPECT_EQ(w.top, 3);
  EXPECT_EQ(w.left, 2);
  EXPECT_EQ(w.height, 22);
  EXPECT_EQ(w.width, 78);
  EXPECT_EQ(CursorRow(), 3);
  EXPECT_EQ(CursorCol(), 2);
  EXPECT_EQ(WindowDepth(), 1);
}

TEST_F(ScreenTest, BoxesOffTheLimitsAreRefused) {
  // Besides boxes that start before 1, run past row 25 or column 80, or are thinner than two
  // cells, a top of 24 and a left of 79 are refused, although those two boxes would just fit in
  // the grid.
  struct Case {
    int top, left, height, width;
  } cases[] = {{0, 5, 3, 3}, {24, 5, 2, 3}, {5, 0, 3, 3},  {5, 79, 3, 2},
               {5, 5, 1, 3}, {5, 5, 3, 1},  {20, 5, 7, 3}, {5, 70, 3, 12}};
  for (const Case& c : cases) {
    const CellGrid before = ScreenCells();
    OpenWindow({c.top, c.left, c.height, c.width}, Style(0x1F, ShadowSide::kRight));
    DrawBox({c.top, c.left, c.height, c.width}, Style(0x1F, ShadowSide::kRight));
    EXPECT_TRUE(ScreenCells() == before) << c.top << "," << c.left;
    EXPECT_EQ(WindowDepth(), 1);
    // A height of 0 shows that no box was recorded.
    EXPECT_EQ(TopBox().height, 0);
  }
}

// Which cells of a cleared screen a box's shadow paints.
std::vector<std::pair<int, int>> ShadowCells(uint8_t shadowAttr) {
  std::vector<std::pair<int, int>> cells;
  // The cells are collected row by row from the left, so the expected lists must be in that order.
  // Asking for the dot as well proves that the shadow changed only the attribute.
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c)
      if (GetAttrAt(r, c) == shadowAttr && GetCharAt(r, c) == U'.') cells.push_back({r, c});
  return cells;
}

// Shadow cells off the screen are cut one by one. For the left shadow at column 1, the two columns
// before the box are gone, and of row 8, which would run from -1 to 1 + 4 - 3 = 2, columns 1 and 2
// remain. Sides 0 and 11 cast no shadow.
TEST_F(ScreenTest, ShadowsLieRightOrLeftAndKeepTheCharactersUnderThem) {
  struct Case {
    int top, left, height, width, side;
    std::vector<std::pair<int, int>> cells;
  } cases[] = {
      // right: two columns beside rows top+1..top+height, the row below from left+2
      {5, 10, 3, 4, 2, {{6, 14}, {6, 15}, {7, 14}, {7, 15}, {8, 12}, {8, 13}, {8, 14}, {8, 15}}},
      // left: two columns before, the row below up to left+width-3
      {5, 10, 3, 4, 1, {{6, 8}, {6, 9}, {7, 8}, {7, 9}, {8, 8}, {8, 9}, {8, 10}, {8, 11}}},
      // at the bottom right nothing lies outside the screen
      {23, 77, 3, 4, 10, {}},
      // at the left edge the left shadow keeps to column 1
      {5, 1, 3, 4, 3, {{8, 1}, {8, 2}}},
      {5, 10, 3, 4, 0, {}},
      {5, 10, 3, 4, 11, {}},
  };
  for (const Case& c : cases) {
    // Refilling removes the shadow of the case before, which would otherwise be counted again.
    FillRect(1, 1, 25, 80, U'.', 0x07);
    DrawBox({c.top, c.left, c.height, c.width}, PlainBox(0x1F)
                                                    .WithFrame(FrameStyle::kSingle)
                                                    .WithShadow(ShadowOf(c.side))
                                                    .WithShadowAttr(0x08));
    EXPECT_EQ(ShadowCells(0x08), c.cells) << c.left << " side " << c.side;
  }
}

// A screen where every cell differs, so that a wrong restore shows.
void FillPattern() {
  // The letter moves on by 1 along a row and by 7 down a column, and the attribute is cut to eight
  // bits, so neighbouring cells differ in both. Cell (1, 1) holds 'A' + 8 = 'I' with attribute 81.
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenCols; ++c)
      PutChar(r, c, U'A' + (r * 7 + c) % 26, static_cast<uint8_t>(r * 80 + c));
}

TEST_F(ScreenTest, TenNestedBoxesTheTenthIsRefused) {
  FillPattern();
  // The depth starts at 1, so nine boxes bring it to 10, the limit.
  for (int i = 1; i <= 9; ++i) {
    OpenWindow({1 + i, 1 + 2 * i, 10, 30}, Style(0x10 + i, ShadowSide::kRight));
    EXPECT_EQ(WindowDepth(), i + 1);
  }
  const CellGrid before = ScreenCells();
  const Rect box = TopBox();
  // This box would fit on the screen, so only the depth can be the reason for refusing it. The
  // attribute stays that of the ninth box, 0x10 + 9.
  OpenWindow({15, 40, 5, 20}, Style(0x4F, ShadowSide::kRight));
  EXPECT_EQ(WindowDepth(), 10);
  EXPECT_TRUE(ScreenCells() == before);
  EXPECT_EQ(TopBox().left, box.left);
  EXPECT_EQ(CurrentAttr(), 0x19);
}

TEST_F(ScreenTest, ClosingRestoresExactlyWhatEachBoxCoveredShadowsIncluded) {
  FillPattern();
  // The main frame comes first because the last CloseWindow needs a box below to take the window
  // and the attribute from.
  DrawBox({2, 1, 24, 80}, PlainBox(0x70));
  struct Box {
    int top, left, height, width, side;
  } boxes[] = {{4, 5, 8, 30, 2},   {6, 20, 10, 40, 1}, {1, 1, 25, 80, 0},
               {23, 70, 3, 11, 2}, {10, 2, 6, 12, 1},  {8, 60, 18, 21, 2},
               {3, 30, 5, 20, 9},  {12, 20, 4, 60, 4}, {20, 1, 6, 80, 3}};
  // Entry i holds the state just before box i was opened, so closing must bring the entries back
  // in reverse order.
  std::vector<CellGrid> screens;
  std::vector<Rect> windows;
  for (const Box& b : boxes) {
    screens.push_back(ScreenCells());
    windows.push_back(LogicalWindow());
    OpenWindow({b.top, b.left, b.height, b.width}, PlainBox(0x1F)
                                                       .WithFrameAttr(0x1E)
                                                       .WithFrame(FrameStyle::kSingle)
                                                       .WithShadow(ShadowOf(b.side))
                                                       .WithShadowAttr(0x08));
    // Text written after opening must vanish too when the box is closed.
    WriteInWindow(1, 1, "inside");
  }
  // If one box had been refused, every later comparison would be off by one, so the test stops
  // here.
  ASSERT_EQ(WindowDepth(), 10);
  for (int i = 8; i >= 0; --i) {
    CloseWindow();
    EXPECT_TRUE(ScreenCells() == screens[i]) << "closing box " << i + 1;
    EXPECT_EQ(LogicalWindow().top, windows[i].top);
    EXPECT_EQ(LogicalWindow().left, windows[i].left);
    EXPECT_EQ(LogicalWindow().width, windows[i].width);
    // The cursor returns to the top left of the window below, not to where it stood before the box
    // opened.
    EXPECT_EQ(CursorRow(), windows[i].top);
    EXPECT_EQ(CursorCol(), windows[i].left);
  }
  EXPECT_EQ(CurrentAttr(), 0x70);
}

// At depth 1 there is nothing to close, and the depth must not drop below it.
TEST_F(ScreenTest, CloseWindowWithoutABoxDoesNothing) {
  FillPattern();
  const CellGrid before = ScreenCells();
  CloseWindow();
  EXPECT_EQ(WindowDepth(), 1);
  EXPECT_TRUE(ScreenCells() == before);
}

// Before the main frame is drawn there is no box below to take the window
// from, so the window stays as it was.
TEST_F(ScreenTest, ClosingBeforeTheMainFrameIsDrawnLeavesTheWindowUnchanged) {
  OpenWindow({5, 5, 5, 20}, Style(0x1F, ShadowSide::kRight));
  const Rect before = LogicalWindow();
  CloseWindow();
  const Rect w = LogicalWindow();
  EXPECT_EQ(w.top, before.top);
  EXPECT_EQ(w.left, before.left);
  EXPECT_EQ(w.height, before.height);
  EXPECT_EQ(w.width, before.width);
  EXPECT_EQ(WindowDepth(), 1);
}

// ---- Writing inside and on a box --------------------------------------------

TEST_F(ScreenTest, WriteInWindowKeepsToTheInterior) {
  OpenWindow({5, 10, 6, 20}, Style(0x1F));  // interior rows 6..9, columns 11..28
  // Rows and columns count from 1 inside the frame. Column 18 is the last one, screen column 28,
  // so only "a" fits and the frame beside it stays.
  WriteInWindow(1, 18, "abc");
  EXPECT_EQ(Row(6, 28, 29), "a║");
  WriteInWindow(4, 1, std::string(30, 'x'));
  EXPECT_EQ(Row(9, 10, 29), "║" + std::string(18, 'x') + "║");
  EXPECT_EQ(GetAttrAt(9, 11), 0x1F);
  const CellGrid before = ScreenCells();
  // Row 0, row 5, column 0 and column 19 are all on the frame, as the interior has 4 rows and 18
  // columns.
  WriteInWindow(0, 1, "no");
  WriteInWindow(5, 1, "no");
  WriteInWindow(1, 0, "no");
  WriteInWindow(1, 19, "no");
  EXPECT_TRUE(ScreenCells() == before);
}

TEST_F(ScreenTest, WriteCentredCentresOnTheWholeBoxAndStaysInsideTheFrame) {
  OpenWindow({5, 10, 6, 20}, Style(0x1F));
  WriteCentred(2, "abcd");
  EXPECT_EQ(Row(7, 18, 21), "abcd");  // 10 + (20 - 4) div 2
  // The text is cut to the 18 interior columns, which puts its start at 10 + (20 - 18) div 2 = 11.
  WriteCentred(3, std::string(25, 'y'));
  EXPECT_EQ(Row(8, 10, 29), "║" + std::string(18, 'y') + "║");
  WriteCentred(5, "no");
  EXPECT_EQ(Row(10, 18, 21), "════");
}

// Positions 1 to 3 lie on the top edge at the left, middle and right, 4 to 6 likewise on the
// bottom edge. Left starts at 10 + 2, middle at 10 + (20 - 2) div 2 = 19, and right at 26, which
// leaves one frame character before the corner.
TEST_F(ScreenTest, WriteOnFramePositions) {
  struct Case {
    int position, row, col;
  } cases[] = {{1, 5, 12}, {2, 5, 19}, {3, 5, 26}, {4, 10, 12}, {5, 10, 19}, {6, 10, 26}};
  for (const Case& c : cases) {
    OpenWindow({5, 10, 6, 20}, Style(0x1F));
    WriteOnFrame(c.position, 0x4E, "Ti");
    EXPECT_EQ(Row(c.row, c.col, c.col + 1), "Ti") << c.position;
    EXPECT_EQ(GetAttrAt(c.row, c.col), 0x4E);
    CloseWindow();
  }
  OpenWindow({5, 10, 6, 20}, Style(0x1F));
  const CellGrid before = ScreenCells();
  // Positions outside 1 to 6 write nothing.
  WriteOnFrame(0, 0x4E, "x");
  WriteOnFrame(7, 0x4E, "x");
  EXPECT_TRUE(ScreenCells() == before);
  WriteOnFrame(1, 0x4E, std::string(30, 'z'));  // cut to width - 2
  EXPECT_EQ(Row(5, 10, 29), "╔═" + std::string(18, 'z'));
}

// ---- The opening animation --------------------------------------------------

// Records the box shown at every flush: the top-left and bottom-right corners.
class RecordingTerminal : public HeadlessTerminal {
 public:
  using HeadlessTerminal::HeadlessTerminal;
  std::vector<Rect> shown;
  void Present(const CellGrid& cells, int row, int col, bool cursor) override {
    HeadlessTerminal::Present(cells, row, col, cursor);
    Rect r{0, 0, 0, 0};
    // The scan runs from the top left, so the corner 0xC9 is met before 0xBC and the size can be
    // taken from it. This works for a single double-framed box on the screen. Height is last row -
    // top + 1, and the row is i / 80 + 1, hence the 2.
    for (int i = 0; i < kScreenRows * kScreenCols; ++i) {
      const int code = Cp437Code(cells[i].ch);
      if (code == 0xC9) r.top = i / kScreenCols + 1, r.left = i % kScreenCols + 1;
      if (code == 0xBC)
        r.height = i / kScreenCols + 2 - r.top, r.width = i % kScreenCols + 2 - r.left;
    }
    shown.push_back(r);
  }
};

class ExplodeTest : public FreshGlobalsTest {
 protected:
  // The terminal is built from the clock, so the clock must be declared first.
  FakeClock clock;
  RecordingTerminal term{clock};
  // InitScreen asks the terminal for its colours, so clock and terminal must be in place before it
  // runs.
  void SetUp() override {
    SetClock(&clock);
    SetTerminal(&term);
    InitScreen();
  }
  // Some tests have already called RestoreScreen themselves, so it has to bear a second call.
  void TearDown() override { RestoreScreen(); }
};

TEST_F(ExplodeTest, TheBoxGrowsFromItsMiddleTwoMillisecondsAStep) {
  OpenWindow({5, 10, 10, 20}, Style(0x1F, ShadowSide::kRight).Growing());
  FlushScreen();
  // The width grows by 2 a step from 2 to 20, which makes ten sizes; the height grows by 1 and
  // stays at 10 once it is reached. The first box stands at row 5 + 10 / 2 - 1 = 9 and column 10 +
  // 20 / 2 - 1 = 19.
  const std::vector<Rect> steps = {{9, 19, 2, 2},   {9, 18, 3, 4},  {8, 17, 4, 6},  {8, 16, 5, 8},
                                   {7, 15, 6, 10},  {7, 14, 7, 12}, {6, 13, 8, 14}, {6, 12, 9, 16},
                                   {5, 11, 10, 18}, {5, 10, 10, 20}};
  // The loop indexes both lists together, so a different length must end the test here.
  ASSERT_EQ(term.shown.size(), steps.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(term.shown[i].top, steps[i].top) << i;
    EXPECT_EQ(term.shown[i].left, steps[i].left) << i;
    EXPECT_EQ(term.shown[i].height, steps[i].height) << i;
    EXPECT_EQ(term.shown[i].width, steps[i].width) << i;
  }
  // Ten sizes have nine pauses of 2 ms between them.
  EXPECT_EQ(clock.NowMs(), 18);
}

TEST_F(ExplodeTest, AFullScreenBoxTakesThirtyNineSteps) {
  OpenWindow({2, 1, 24, 80}, Style(0x1F).Growing());
  // From width 2 to 80 in steps of 2 there are 39 increases, each with its pause.
  EXPECT_EQ(clock.NowMs(), 39 * 2);
  const Rect first = term.shown.front();
  EXPECT_EQ(first.top, 13);
  EXPECT_EQ(first.left, 40);
  EXPECT_EQ(first.width, 2);
}

TEST_F(ExplodeTest, ABoxWithoutAnimationIsDrawnAtOnce) {
  OpenWindow({5, 10, 10, 20}, Style(0x1F, ShadowSide::kRight));
  EXPECT_EQ(clock.NowMs(), 0);
  // Without animation OpenWindow changes only the grid; nothing reaches the terminal until a
  // flush.
  EXPECT_TRUE(term.shown.empty());
}

// ---- Taking and giving back the terminal ----------------------------------

TEST_F(ExplodeTest, TheTerminalIsTakenAtTheFirstFlushOnly) {
  DrawBox({2, 1, 24, 80}, PlainBox(0x70));
  EXPECT_FALSE(term.Active());
  EXPECT_FALSE(ScreenTaken());
  FlushScreen();
  FlushScreen();
  EXPECT_TRUE(term.Active());
  EXPECT_EQ(term.Begins(), 1);
  // Index kScreenCols is the first cell of row 2, where the box has its top left corner.
  EXPECT_EQ(Cp437Code(term.Cells()[kScreenCols].ch), 0xC9);
  RestoreScreen();
  EXPECT_FALSE(term.Active());
}

TEST_F(ExplodeTest, TheDisplayKindComesFromTheTerminal) {
  term.SetColours(2);
  // The number of colours is read in InitScreen, so it must run again after each change. Doing so
  // does not take the terminal.
  InitScreen();
  EXPECT_FALSE(ColourMode);
  term.SetColours(256);
  InitScreen();
  EXPECT_TRUE(ColourMode);
  EXPECT_EQ(term.Begins(), 0);
}

TEST_F(ExplodeTest, AProgramThatEndsBeforeDrawingNeverTakesTheTerminal) {
  RestoreScreen();
  EXPECT_EQ(term.Begins(), 0);
}

}  // namespace
}  // namespace kiplex
