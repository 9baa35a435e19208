#include "tui/widgets.h"

#include "headless_fixture.h"

namespace kiplex {
namespace {

using WidgetTest = HeadlessTest;

// ---- ReadKeyOrMouse and GrabWord ------------------------------------------

TEST_F(WidgetTest, ReadKeyOrMouseGivesKeysAndPressesInTheirOrder) {
  Type("a");
  Click(5, 5);
  Type("b");
  EXPECT_EQ(ReadKeyOrMouse(), 'a');
  EXPECT_EQ(ReadKeyOrMouse(), kKeyMouse);
  EXPECT_EQ(MouseRow(), 5);
  WaitMouseRelease(kClickRelease);
  EXPECT_EQ(ReadKeyOrMouse(), 'b');
  EXPECT_EQ(MouseShowCounter(), 0);
}

TEST_F(WidgetTest, ReadKeyOrMouseLetsAWaitingKeyWinOverAHeldButton) {
  HoldPress(5, 5);
  term.PushKeys("x");
  WaitForEvent(10);  // the key arrives while the button is still down
  EXPECT_EQ(ReadKeyOrMouse(), 'x');
  EXPECT_EQ(ReadKeyOrMouse(), kKeyMouse);
}

TEST_F(WidgetTest, WithoutTheMouseOnlyKeysAreRead) {
  MouseInUse = false;
  Click(5, 5);
  Type("k");
  EXPECT_EQ(ReadKeyOrMouse(), 'k');
  EXPECT_EQ(MouseShowCounter(), 0);
}

TEST_F(WidgetTest, GrabWordTakesTheRunOfSetCharactersUnderTheCell) {
  const std::string set = "abcdefghijklmnopqrstuvwxyz.";
  WriteStr(3, 1, "refs.bib |x|", 0x1E);
  WriteStr(3, 75, "abcdef", 0x2F);
  PutChar(3, 11, U'x', 0xF0);
  struct Case {
    int col;
    std::string word;
    int firstCol;
    uint8_t attr;
  } cases[] = {
      {3, "refs.bib", 1, 0x1E},  // walks left to column 1
      {9, "", 0, 0x1E},          // a blank is not in the set
      {10, "", 0, 0x1E},         // nor the bar
      {11, "x", 11, 0x1E},       // 0xF0 reports the attribute to its right
      {77, "abcdef", 75, 0x2F},  // runs to column 80
  };
  for (const Case& c : cases) {
    const GrabbedWord g = GrabWord(3, c.col, set);
    EXPECT_EQ(g.word, c.word) << c.col;
    EXPECT_EQ(g.firstCol, c.firstCol) << c.col;
    EXPECT_EQ(g.attr, c.attr) << c.col;
  }
  EXPECT_EQ(MouseShowCounter(), 0);
}

// ---- MessageBox ------------------------------------------------------------

// The box of an empty text: interior width 8, one empty line, the button.
TEST_F(WidgetTest, EmptyMessageShowsTheSmallestBoxWithItsOkButton) {
  FillRect(1, 1, 25, 80, U'.', 0x07);
  const CellGrid before = ScreenCells();
  WhileWaiting([] {
    EXPECT_EQ(WindowDepth(), 2);
    EXPECT_EQ(Row(8, 36, 45), "╔════════╗");
    EXPECT_EQ(Row(9, 36, 45), "║        ║");
    EXPECT_EQ(Row(10, 36, 45), "║ ┌────┐ ║");
    EXPECT_EQ(Row(11, 36, 45), "║ │ Ok │ ║");
    EXPECT_EQ(Row(12, 36, 45), "║ └────┘ ║");
    EXPECT_EQ(Row(13, 36, 45), "╚════════╝");
    EXPECT_EQ(GetAttrAt(11, 38), Colour(kMessage1));
    for (int c = 39; c <= 42; ++c) EXPECT_EQ(GetAttrAt(11, c), Colour(kMessage2)) << c;
    EXPECT_EQ(GetAttrAt(11, 43), Colour(kMessage1));
    EXPECT_EQ(GetAttrAt(9, 46), Colour(kShadowAttr));  // right shadow
  });
  Type("\r");
  ShowMessage("");
  EXPECT_EQ(WindowDepth(), 1);
  EXPECT_TRUE(ScreenCells() == before);
  EXPECT_TRUE(ScriptDone());
}

TEST_F(WidgetTest, MessageBoxClosesOnEnterEscAndCapitalOOnly) {
  for (const char* closing : {"\r", "\x1b", "O"}) {
    // Lower-case "o", an extended key whose scan code is "O" (End) and other
    // keys leave the box open.
    Type("o" + Ext(kScanEnd) + "x");
    WhileWaiting([] { EXPECT_EQ(WindowDepth(), 2); });
    Type(closing);
    ShowError(" Something failed! ");
    EXPECT_TRUE(ScriptDone()) << closing;
    EXPECT_EQ(WindowDepth(), 1);
  }
}

TEST_F(WidgetTest, MessageBoxClosesOnAClickOnTheButtonOnly) {
  Click(9, 40);   // the text line
  Click(11, 37);  // beside the button
  WhileWaiting([] { EXPECT_EQ(WindowDepth(), 2); });
  Click(12, 43);  // the button's bottom-right corner
  ShowMessage("");
  EXPECT_TRUE(ScriptDone());
  EXPECT_EQ(WindowDepth(), 1);
  EXPECT_FALSE(AnyButtonDown());
}

TEST_F(WidgetTest, LongMessageWrapsIntoLinesOfSeventyFourCharacters) {
  const std::string text(130, 'm');
  WhileWaiting([] {
    const Rect box = TopBox();
    EXPECT_EQ(box.top, 8);
    EXPECT_EQ(box.left, 3);
    EXPECT_EQ(box.width, 76);
    EXPECT_EQ(box.height, 7);
    EXPECT_EQ(Row(9, 4, 77), std::string(74, 'm'));
    EXPECT_EQ(Row(10, 4, 77), std::string(56, 'm') + std::string(18, ' '));
    EXPECT_EQ(Row(12, 38, 43), "│ Ok │");
  });
  Type("\r");
  ShowMessage(text);
}

TEST_F(WidgetTest, MessageTooLongForTheScreenIsCutToWhatTheBoxHolds) {
  WhileWaiting([] {
    EXPECT_EQ(WindowDepth(), 2);
    const Rect box = TopBox();
    EXPECT_EQ(box.top + box.height - 1, 25);
  });
  Type("\r");
  ShowMessage(std::string(2000, 'z'));
  EXPECT_EQ(WindowDepth(), 1);
}

TEST_F(WidgetTest, MessageBoxSwallowsThePressThatOpenedIt) {
  HoldPress(11, 40);  // held on the place of the button
  Release(11, 40);
  WhileWaiting([] { EXPECT_EQ(WindowDepth(), 2); });
  Type("\r");
  ShowMessage("");
  EXPECT_TRUE(ScriptDone());
}

// ---- AskTwo, AskThree, AskYesNo -------------------------------------------

// " Really leave? ": box at row 6, columns 31..50; buttons on rows 8..10,
// "Yes" framed in columns 33..39, "No" in 43..48.
TEST_F(WidgetTest, AskYesNoDrawsTheQuestionAndItsButtons) {
  WhileWaiting([] {
    EXPECT_EQ(Row(6, 31, 50), "╔══════════════════╗");
    EXPECT_EQ(Row(7, 31, 50), "║  Really leave?   ║");
    EXPECT_EQ(Row(8, 33, 48), "┌─────┐   ┌────┐");
    EXPECT_EQ(Row(9, 33, 48), "│ Yes │   │ No │");
    EXPECT_EQ(Row(10, 33, 48), "└─────┘   └────┘");
    for (int c = 34; c <= 38; ++c) EXPECT_EQ(GetAttrAt(9, c), Colour(kMessage2)) << c;
    for (int c = 44; c <= 47; ++c) EXPECT_EQ(GetAttrAt(9, c), Colour(kMessage1)) << c;
  });
  Type(Ext(kScanRight));
  WhileWaiting([] {
    EXPECT_EQ(GetAttrAt(9, 34), Colour(kMessage1));
    for (int c = 44; c <= 47; ++c) EXPECT_EQ(GetAttrAt(9, c), Colour(kMessage2)) << c;
  });
  Type("\r");
  EXPECT_FALSE(AskYesNo(" Really leave? "));
}

TEST_F(WidgetTest, AskYesNoAnswersByKey) {
  struct Case {
    std::string keys;
    bool yes;
  } cases[] = {
      {"n", false},
      {"N", false},
      {"y", true},
      {"Y", true},
      {"\r", true},                           // the highlighted answer starts on "Yes"
      {"\x1bq" + Ext(kScanUp) + "n", false},  // Esc and other keys do nothing
      {Ext(kScanRight) + "\r", false},
      {Ext(kScanRight) + Ext(kScanLeft) + "\r", true},
      {Ext(kScanRight) + Ext(kScanRight) + "\r", false},
  };
  for (const Case& c : cases) {
    Type(c.keys);
    EXPECT_EQ(AskYesNo(" Really leave? "), c.yes) << c.keys;
    EXPECT_TRUE(ScriptDone()) << c.keys;
    EXPECT_EQ(WindowDepth(), 1);
  }
}

TEST_F(WidgetTest, AskYesNoAnswersByAClickInsideAButtonFrame) {
  struct Case {
    int row, col;
    bool yes;
  } cases[] = {{8, 43, false}, {10, 48, false}, {9, 33, true}, {10, 39, true}};
  for (const Case& c : cases) {
    Click(9, 41);  // between the buttons: nothing
    Click(c.row, c.col);
    EXPECT_EQ(AskYesNo(" Really leave? "), c.yes) << c.row << "," << c.col;
    EXPECT_TRUE(ScriptDone());
  }
}

TEST_F(WidgetTest, AskTwoSwallowsThePressThatOpenedIt) {
  HoldPress(9, 45);  // held where "No" will be
  Release(9, 45);
  Type("\r");
  EXPECT_TRUE(AskYesNo(" Really leave? "));
}

TEST_F(WidgetTest, AskTwoWithOneButtonIgnoresLeftAndRight) {
  WhileWaiting([] {
    EXPECT_EQ(Row(9, 37, 44), "│ Okay │");
    for (int c = 38; c <= 43; ++c) EXPECT_EQ(GetAttrAt(9, c), Colour(kMessage2)) << c;
  });
  Type(Ext(kScanRight) + Ext(kScanLeft) + Ext(kScanRight));
  WhileWaiting([] { EXPECT_EQ(GetAttrAt(9, 38), Colour(kMessage2)); });
  Type("\r");
  EXPECT_TRUE(AskTwo(" Done. ", "", "Okay", ""));
}

// A question widens with its text up to the widest box, then wraps it.
TEST_F(WidgetTest, LongAskTwoTextWidensTheBoxThenWraps) {
  const std::string text = std::string(64, 'a') + std::string(64, 'b') + "cc";
  WhileWaiting([] {
    const Rect box = TopBox();
    EXPECT_EQ(box.top, 6);
    EXPECT_EQ(box.left, 3);
    EXPECT_EQ(box.width, 76);
    EXPECT_EQ(box.height, 7);
    EXPECT_EQ(Row(7, 4, 77), std::string(64, 'a') + std::string(10, 'b'));
    EXPECT_EQ(Row(8, 4, 77), std::string(54, 'b') + "cc" + std::string(18, ' '));
    EXPECT_NE(Row(6).find("═ Choose ═"), std::string::npos);  // the title on the frame
    EXPECT_NE(Row(10).find("│ Accept │   │ Reject │"), std::string::npos);
  });
  Type("r");
  EXPECT_FALSE(AskTwo(text, " Choose ", "Accept", "Reject"));
}

// Boxes break their lines at blanks: no word is cut unless it is wider than
// the box, and widths are counted in characters.
TEST(WrapAtBlanks, BreaksAtTheLastBlankThatFits) {
  const struct {
    std::string text;
    int width;
    std::vector<std::string> lines;
  } cases[] = {
      {"short", 10, {"short"}},
      {"", 10, {""}},
      {" Can't read nothing here ", 12, {" Can't read", "nothing here"}},
      {" one two three ", 8, {" one two", "three "}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},  // only a word wider than the box is cut
      {"ab abcdefghij", 4, {"ab", "abcd", "efgh", "ij"}},
      {"äöü äöü", 3, {"äöü", "äöü"}},  // characters, not bytes
  };
  for (const auto& c : cases) EXPECT_EQ(WrapAtBlanks(c.text, c.width), c.lines) << c.text;
}

TEST_F(WidgetTest, AskThreeMovesTheHighlightAndIgnoresLetters) {
  struct Case {
    std::string keys;
    int answer;
  } cases[] = {
      {"\r", 1},
      {Ext(kScanLeft) + "\r", 1},  // stops at the first
      {Ext(kScanRight) + "\r", 2},
      {Ext(kScanRight) + Ext(kScanRight) + Ext(kScanRight) + "\r", 3},  // stops at the third
      {std::string("c\x1b") + "A" + Ext(kScanRight) + "\r", 2},  // letters and Esc do nothing
  };
  for (const Case& c : cases) {
    Type(c.keys);
    EXPECT_EQ(AskThree(" File exists. ", "New name", "Create", "Abort"), c.answer) << c.keys;
    EXPECT_TRUE(ScriptDone());
  }
}

TEST_F(WidgetTest, AskThreeReturnsTheClickedButtonAtOnce) {
  // Buttons "One" "Two" "Six": line of 3 * 7 + 6 = 27, box interior 29 at
  // column 25; frames at columns 27..33, 37..43, 47..53 on rows 8..10.
  WhileWaiting([] { EXPECT_EQ(Row(9, 27, 53), "│ One │   │ Two │   │ Six │"); });
  Click(9, 36);
  Click(10, 47);
  EXPECT_EQ(AskThree("Pick", "One", "Two", "Six"), 3);
  Click(8, 43);
  EXPECT_EQ(AskThree("Pick", "One", "Two", "Six"), 2);
}

// ---- VerticalMenu ----------------------------------------------------------

class MenuTest : public HeadlessTest {
 protected:
  MenuRecord menu;
  // The box of the menu: row 2, column 16, four items.
  static constexpr int kTop = 2, kLeft = 16, kHeight = 6, kWidth = 12;

  void SetUp() override {
    HeadlessTest::SetUp();
    const char* items[] = {"Label   ", "Number  ", "Entry?  ", "Quit    "};
    for (int i = 0; i < 4; ++i) menu.items[i + 1] = items[i];
    menu.count = 4;
    menu.hotKeys = "LNEQ";
    menu.style = 2;
  }
  int Run() {
    const Rect box{kTop, kLeft, kHeight, kWidth};
    OpenWindow(box, ShadowedBox(Colour(kMenu1)).WithFrame(FrameStyle::kSingle));
    VerticalMenu(menu, box);
    CloseWindow();
    return menu.selected;
  }
  // Whether item i is drawn highlighted (its first text column).
  static bool Lit(int i) { return GetAttrAt(kTop + i, kLeft + 2) == Colour(kMenu2); }
};

TEST_F(MenuTest, DrawsItemsWithHotLettersAndTheSelection) {
  menu.items[2] = "cOpy    ";
  menu.hotKeys = "LOEQ";
  menu.selected = 2;
  WhileWaiting([] {
    EXPECT_EQ(Row(3, 16, 27), "│ Label    │");
    EXPECT_EQ(Row(4, 16, 27), "│ cOpy     │");
    EXPECT_EQ(GetAttrAt(3, 18), Colour(kMenu3));  // "L"
    EXPECT_EQ(GetAttrAt(3, 19), Colour(kMenu1));
    EXPECT_TRUE(Lit(2));
    EXPECT_EQ(GetAttrAt(4, 19), Colour(kMenu2));  // style 2 paints the whole text
  });
  Type(Ext(kScanDown));
  WhileWaiting([] {
    EXPECT_FALSE(Lit(2));
    EXPECT_EQ(GetAttrAt(4, 19), Colour(kMenu3));  // "O" is the hot letter again
    EXPECT_TRUE(Lit(3));
  });
  Type("\r");
  EXPECT_EQ(Run(), 3);
}

TEST_F(MenuTest, KeysChooseItems) {
  struct Case {
    int start;
    std::string keys;
    int chosen;
  } cases[] = {
      {1, Ext(kScanUp) + "\r", 4},    // Up from the first wraps to the last
      {4, Ext(kScanDown) + "\r", 1},  // Down from the last wraps to the first
      {2, "\x1b", 4},                 // Esc chooses the way out
      {1, "e", 3},                    // hot keys fold case
      {1, "N", 2},
      {3, "z" + Ext(kScanPgDn) + "\r", 3},  // other keys do nothing
  };
  for (const Case& c : cases) {
    menu.selected = c.start;
    Type(c.keys);
    EXPECT_EQ(Run(), c.chosen) << c.keys;
    EXPECT_TRUE(ScriptDone());
  }
}

TEST_F(MenuTest, HotKeysCanBeSwitchedOff) {
  menu.hotKeysOn = false;
  Type("e\r");
  EXPECT_EQ(Run(), 1);
}

TEST_F(MenuTest, HighlightStylesOneAndThree) {
  menu.style = 1;
  WhileWaiting([] {
    for (int c = 17; c <= 26; ++c) EXPECT_EQ(GetAttrAt(3, c), Colour(kMenu2)) << c;
  });
  Type("\r");
  Run();
  menu.style = 3;
  menu.selected = 2;
  WhileWaiting([] {
    EXPECT_EQ(Row(4, 17, 27), "=> Number  ");
    EXPECT_EQ(Row(3, 17, 27), "   Label   ");
  });
  Type(Ext(kScanUp));
  WhileWaiting([] {
    EXPECT_EQ(Row(3, 17, 19), "=> ");
    EXPECT_EQ(Row(4, 17, 19), "   ");
  });
  Type("\r");
  EXPECT_EQ(Run(), 1);
}

TEST_F(MenuTest, AClickChoosesTheItemUnderItOrTheWayOut) {
  struct Case {
    int row, col, chosen;
  } cases[] = {{4, 17, 2}, {6, 27, 4}, {3, 16, 1}, {7, 20, 4}, {4, 28, 4}, {12, 50, 4}};
  for (const Case& c : cases) {
    Click(c.row, c.col);
    EXPECT_EQ(Run(), c.chosen) << c.row << "," << c.col;
    EXPECT_FALSE(AnyButtonDown()) << "the menu waits for the release";
  }
}

TEST_F(MenuTest, APressOnTheBarIsLeftHeldForTheBar) {
  Click(1, 40);
  EXPECT_EQ(Run(), 4);
  EXPECT_TRUE(AnyButtonDown());
}

TEST_F(MenuTest, DragModeFollowsTheHeldButtonAndTakesTheRelease) {
  HoldPress(1, 17);  // the press on the bar that opened the menu
  Move(4, 20);
  WhileWaiting([] { EXPECT_TRUE(Lit(2)); });
  Move(9, 20);  // off the items: no highlight
  WhileWaiting([] {
    for (int i = 1; i <= 4; ++i) EXPECT_FALSE(Lit(i)) << i;
  });
  Move(5, 26);
  Release(5, 26);
  EXPECT_EQ(Run(), 3);
  EXPECT_TRUE(ScriptDone());
}

TEST_F(MenuTest, DragReleasedOffTheItemsRestoresTheSelectionAndGoesOnWithKeys) {
  menu.selected = 2;
  HoldPress(1, 17);
  Move(3, 20);
  Release(9, 40);
  WhileWaiting([] {
    EXPECT_TRUE(Lit(2));
    EXPECT_FALSE(Lit(1));
  });
  Type(Ext(kScanDown) + "\r");
  EXPECT_EQ(Run(), 3);
}

TEST_F(MenuTest, NoDragModeWithoutTheMouse) {
  HoldPress(4, 20);
  MouseInUse = false;
  Type("\r");
  EXPECT_EQ(Run(), 1);
}

// ---- MenuBar ---------------------------------------------------------------

class BarTest : public HeadlessTest {
 protected:
  MenuBarRecord bar;
  int selected = 1;
  bool pending = false;

  // " Next " at 2..7, " Goto " (pull-down) at 9..14, " Quit " at 16..21,
  // under them the entry window's double frame from row 2 to row 25.
  void SetUp() override {
    HeadlessTest::SetUp();
    const char* items[] = {" Next ", " Goto ", " Quit "};
    const int columns[] = {2, 9, 16};
    for (int i = 0; i < 3; ++i) {
      bar.items[i + 1] = items[i];
      bar.columns[i + 1] = columns[i];
    }
    bar.count = 3;
    bar.hotKeys = "NGQ";
    bar.pullDown[2] = true;
    DrawBox({2, 1, 24, 80}, PlainBox(Colour(kEntry1)));
    WriteStr(25, 3, "refs.bib", Colour(kEntry1));
  }
  int Run() {
    MenuBar(bar, selected, pending);
    return selected;
  }
};

TEST_F(BarTest, DrawsTheBarWithHotLettersAndTheSelection) {
  selected = 2;
  WhileWaiting([] {
    EXPECT_EQ(Row(1, 1, 22), "  Next   Goto   Quit  ");
    EXPECT_EQ(GetAttrAt(1, 1), Colour(kTopMenu1));
    EXPECT_EQ(GetAttrAt(1, 3), Colour(kTopMenu3));  // "N"
    EXPECT_EQ(GetAttrAt(1, 4), Colour(kTopMenu1));
    for (int c = 9; c <= 14; ++c) EXPECT_EQ(GetAttrAt(1, c), Colour(kTopMenu2)) << c;
  });
  Type(Ext(kScanRight));
  WhileWaiting([] {
    EXPECT_EQ(GetAttrAt(1, 10), Colour(kTopMenu3));  // "G" again
    EXPECT_EQ(GetAttrAt(1, 11), Colour(kTopMenu1));
    EXPECT_EQ(GetAttrAt(1, 17), Colour(kTopMenu2));
  });
  Type("\r");
  EXPECT_EQ(Run(), 3);
}

TEST_F(BarTest, KeysChooseItemsAndNavigationCodes) {
  struct Case {
    int start;
    std::string keys;
    int result;
  } cases[] = {
      {1, "q", 3},
      {1, "G", 2},
      {2, "\r", 2},
      {1, "\x1b", 3},                            // Esc chooses the last item
      {3, Ext(kScanRight) + "\r", 1},            // Right on the last wraps to the first
      {1, Ext(kScanLeft) + "\r", 3},             // Left on the first wraps to the last
      {1, Ext(kScanDown) + "x\r", 1},            // Down does nothing without a pull-down
      {1, Ext(kScanRight) + Ext(kScanDown), 2},  // and opens one that has it
      {2, Ext(kScanPgDn), kBarNextPage},
      {2, Ext(kScanPgUp), kBarPrevPage},
      {2, Ext(kScanHome), kBarFirst},
      {2, Ext(kScanEnd), kBarLast},
  };
  for (const Case& c : cases) {
    selected = c.start;
    Type(c.keys);
    EXPECT_EQ(Run(), c.result) << c.keys;
    EXPECT_FALSE(pending);
    EXPECT_TRUE(ScriptDone()) << c.keys;
  }
}

TEST_F(BarTest, ClicksGiveItemsAndNavigationCodes) {
  struct Case {
    int row, col, result;
    bool pending;
  } cases[] = {
      {1, 2, 1, false},               // the item's first column
      {1, 21, 3, false},              // its last
      {25, 80, kBarNextPage, false},  // the frame corners
      {25, 1, kBarNextPage, false},
      {2, 1, kBarPrevPage, false},
      {2, 80, kBarPrevPage, false},
      {2, 40, kBarFirst, false},  // the frame lines
      {25, 40, kBarLast, false},
      {25, 4, kBarWorkArea, true},   // the file name on the frame
      {12, 40, kBarWorkArea, true},  // the work area
  };
  for (const Case& c : cases) {
    selected = 2;
    pending = false;
    Click(c.row, c.col);
    EXPECT_EQ(Run(), c.result) << c.row << "," << c.col;
    EXPECT_EQ(pending, c.pending) << c.row << "," << c.col;
    EXPECT_FALSE(AnyButtonDown()) << "the bar waits for the release";
  }
}

TEST_F(BarTest, APressOnAPullDownItemStaysHeldForItsMenu) {
  Click(1, 12);
  EXPECT_EQ(Run(), 2);
  EXPECT_TRUE(AnyButtonDown());
}

TEST_F(BarTest, APressBetweenItemsIsIgnored) {
  Click(1, 8);
  Click(1, 30);
  Type("q");
  EXPECT_EQ(Run(), 3);
  EXPECT_TRUE(ScriptDone());
}

TEST_F(BarTest, APressDraggedAlongTheBarChoosesTheItemItReaches) {
  selected = 2;  // a pull-down item: the bar does not wait for the release
  Press(1, 8);
  Move(1, 17);
  EXPECT_EQ(Run(), 3);
}

TEST_F(BarTest, PendingClickIsTakenFromTheMousePositionWithoutReading) {
  pending = true;
  HoldPress(1, 4);
  EXPECT_EQ(Run(), 1);
  EXPECT_FALSE(pending);
  EXPECT_TRUE(AnyButtonDown()) << "with a handed-over click the bar does not wait";
}

TEST_F(BarTest, PendingClickInTheWorkAreaSetsTheFlagAgain) {
  pending = true;
  HoldPress(12, 40);
  Release(12, 40);
  EXPECT_EQ(Run(), kBarWorkArea);
  EXPECT_TRUE(pending);
  EXPECT_TRUE(ScriptDone()) << "after code 127 the bar always waits for the release";
}

TEST_F(BarTest, PendingClickBetweenItemsFallsBackToKeysAfterTheRelease) {
  pending = true;
  HoldPress(1, 8);
  Release(1, 8);
  Type("g");
  EXPECT_EQ(Run(), 2);
  EXPECT_TRUE(ScriptDone());
}

}  // namespace
}  // namespace kiplex
