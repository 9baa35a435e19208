#include "core/app.h"

#include <filesystem>

#include "core/menus.h"
#include "headless_fixture.h"
#include "temp_dir.h"
#include "tui/colours.h"

namespace kiplex {
namespace {

// The whole program on the shipped configuration and a one-entry file.
class AppTest : public HeadlessTest {
 protected:
  testing_files::TempDir dir;
  int Run() {
    std::filesystem::copy_file(
        std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "cfg" / "kiplex.cfg",
        dir.Path("kiplex.cfg"));
    testing_files::WriteFile(dir.Path("a.bib"), "@book{knuth84,\n  title = {The TeXbook},\n}\n");
    return RunKiplex({dir.Path("kiplex"), dir.Path("a.bib")});
  }
  void QuitYes() { Type("Qy"); }
  // Whether the bar item starting at this column is highlighted.
  static bool BarLit(int col) { return GetAttrAt(1, col) == Colour(kTopMenu2); }
};

TEST_F(AppTest, ShowsTheTopMenuOverTheEntryWindow) {
  WhileWaiting([] {
    const struct {
      const char* text;
      int col;
    } items[] = {{" Next ", 2},  {" Back ", 9},  {" Goto ", 16},    {" Edit ", 23},
                 {" Add ", 30},  {" Dump ", 36}, {" Pattern ", 43}, {" Files ", 53},
                 {" Misc ", 61}, {" Quit ", 74}};
    for (const auto& item : items)
      EXPECT_EQ(Row(1, item.col, item.col + TextWidth(item.text) - 1), item.text) << item.col;
    EXPECT_EQ(Row(1, 1, 1), " ");
    EXPECT_EQ(Row(1, 80, 80), " ");
    EXPECT_TRUE(BarLit(2));
    EXPECT_EQ(GetAttrAt(1, 10), Colour(kTopMenu3));  // "B" of " Back "
    EXPECT_EQ(Row(2, 1, 3), "▲══");                  // the scroll arrows, with the mouse in use
    EXPECT_EQ(Row(12, 1, 1), "║");
    EXPECT_EQ(Row(12, 80, 80), "║");
    EXPECT_EQ(Row(25, 78, 80), "══▼");
    EXPECT_EQ(GetAttrAt(12, 40), Colour(kEntry1));
  });
  QuitYes();
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(term.Active());
  EXPECT_TRUE(ScriptDone());
}

TEST_F(AppTest, LeftAndRightMoveTheHighlight) {
  Type(Ext(kScanLeft));
  WhileWaiting([] { EXPECT_TRUE(BarLit(74)); });
  Type(Ext(kScanRight) + Ext(kScanRight));
  WhileWaiting([] {
    EXPECT_TRUE(BarLit(9));
    EXPECT_FALSE(BarLit(2));
  });
  QuitYes();
  EXPECT_EQ(Run(), 0);
}

TEST_F(AppTest, QuitAndEscAskBeforeLeaving) {
  Type("Q");
  WhileWaiting([] { EXPECT_EQ(Row(7, 31, 50), "║  Really leave?   ║"); });
  Type("n");
  WhileWaiting([] {
    EXPECT_EQ(WindowDepth(), 1);
    EXPECT_EQ(Row(7, 31, 50), std::string(20, ' '));
  });
  Type("\x1b");
  WhileWaiting([] { EXPECT_EQ(Row(7, 31, 50), "║  Really leave?   ║"); });
  Type("Y");
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(ScriptDone());
}

TEST_F(AppTest, MiscOpensItsPullDownUnderTheBarItemAndEscClosesIt) {
  CellGrid before;
  WhileWaiting([&] { before = ScreenCells(); });
  Type("m");
  WhileWaiting([] {
    EXPECT_EQ(Row(2, 61, 77), "┌───────────────┐");
    EXPECT_EQ(Row(3, 61, 77), "│ About         │");
    EXPECT_EQ(Row(5, 61, 77), "│ Validate      │");
    EXPECT_EQ(Row(7, 61, 77), "│ cHange dir    │");
    EXPECT_EQ(Row(11, 61, 77), "│ Quit          │");
    EXPECT_EQ(Row(12, 61, 77), "└───────────────┘");
    EXPECT_EQ(GetAttrAt(3, 63), Colour(kMenu2));  // the first item is highlighted
    EXPECT_EQ(GetAttrAt(7, 64), Colour(kMenu3));  // the hot letter "H"
    EXPECT_EQ(GetAttrAt(5, 78), Colour(kShadowAttr));
    EXPECT_TRUE(BarLit(61));
  });
  Type("\x1b");
  WhileWaiting([&] {
    for (int r = 2; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c)
        EXPECT_TRUE(ScreenCells()[(r - 1) * 80 + c - 1] == before[(r - 1) * 80 + c - 1])
            << r << "," << c;
    EXPECT_TRUE(BarLit(2));  // the command became Next
  });
  QuitYes();
  EXPECT_EQ(Run(), 0);
}

TEST_F(AppTest, AClickOnGotoOpensItsPullDown) {
  Click(1, 18);
  WhileWaiting([] {
    EXPECT_EQ(WindowDepth(), 2);
    EXPECT_EQ(Row(3, 16, 27), "│ Label    │");
    EXPECT_EQ(Row(8, 16, 27), "│ Quit     │");
    EXPECT_EQ(GetAttrAt(3, 18), Colour(kMenu2));
  });
  Type("\x1b");
  WhileWaiting([] { EXPECT_EQ(WindowDepth(), 1); });
  QuitYes();
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(ScriptDone());
}

TEST_F(AppTest, GotoIsChosenByDraggingAndKeepsItsChoice) {
  Press(1, 18);
  Move(4, 20);
  Release(4, 20);  // "Number  " asks for the number
  WhileWaiting([] {
    EXPECT_EQ(WindowDepth(), 2);
    EXPECT_EQ(Row(5, 29, 47), " Goto entry number ");
  });
  Type("\r");  // no number: nothing happens
  WhileWaiting([] { EXPECT_EQ(WindowDepth(), 1); });
  Type("g");
  WhileWaiting([] { EXPECT_EQ(GetAttrAt(4, 18), Colour(kMenu2)); });
  Type("\x1b");
  QuitYes();
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(ScriptDone());
}

TEST_F(AppTest, EditAlwaysOpensOnItsFirstItem) {
  Type("e" + Ext(kScanUp) + "\r" + "e");  // Up wraps to Quit; the next time it opens on Edit Entry
  WhileWaiting([] {
    EXPECT_EQ(Row(3, 23, 42), "│ Edit Entry       │");
    EXPECT_EQ(GetAttrAt(3, 25), Colour(kMenu2));
    EXPECT_EQ(GetAttrAt(4, 25), Colour(kMenu1));
  });
  Type("q");
  QuitYes();
  EXPECT_EQ(Run(), 0);
}

// A click on the entry text is taken once, by the entry editor it opens; it
// is not handed back to the bar again and again.
TEST_F(AppTest, AClickOnTheEntryTextIsTakenOnce) {
  Type("n");
  Click(4, 40);
  WhileWaiting([] { EXPECT_EQ(Row(1, 1, 8), "  Type  "); });
  Type("Q");  // the entry editor, left unchanged
  Type("Q");
  WhileWaiting([] { EXPECT_EQ(Row(7, 31, 50), "║  Really leave?   ║"); });
  Type("y");
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(ScriptDone());
}

TEST_F(AppTest, AClickOnTheBarWhileAPullDownIsOpenGoesToTheBar) {
  Type("g");
  Click(1, 63);  // " Misc "
  WhileWaiting([] {
    EXPECT_EQ(WindowDepth(), 2);
    EXPECT_EQ(Row(3, 61, 77), "│ About         │");
  });
  Type("\x1b");
  QuitYes();
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(ScriptDone());
}

}  // namespace
}  // namespace kiplex
