/*
 * Checks the register table by itself, then the window that lets the user pick a register from it.
 * Window tests queue keys or clicks first and then call Choose, which runs the window on that
 * input and returns the chosen key, or 0 for none. What the screen shows while the window is open
 * is checked in a WhileWaiting callback, set up before the call because the window is closed once
 * Choose returns.
 */
#include "bib/registers.h"

#include "edit/choose_register.h"
#include "fresh_globals.h"
#include "headless_fixture.h"
#include "tui/widgets.h"

namespace kiplex {
namespace {

class Registers : public FreshGlobalsTest {
 protected:
  RegisterTable registers;
};

TEST_F(Registers, StoreKeepsTheFirst255CharactersCountingUtf8AsOne) {
  registers.Store('A', std::string(300, 'x'));
  EXPECT_EQ(registers['A'], std::string(255, 'x'));
  std::string accented;
  // Each é is two bytes, so the 255 characters kept make 510 bytes; a limit counted in bytes would
  // split a character.
  for (int i = 0; i < 256; ++i) accented += "é";
  registers.Store('B', accented);
  EXPECT_EQ(TextWidth(registers['B']), 255);
  EXPECT_EQ(registers['B'].size(), 510u);
  registers.Store('a', "lower case is no key");
  EXPECT_TRUE(registers['a'].empty());
  EXPECT_TRUE(registers.AnyHeld());
  registers = RegisterTable{};
  EXPECT_FALSE(registers.AnyHeld());
}

// The window: rows 4..23, columns 3..78, the separator in column 41.
class ChooseRegisterTest : public HeadlessTest {
 protected:
  char Choose(bool recall) {
    // Leftover input or a window still open fails the test here, even when the returned key is
    // right.
    const char key = ChooseRegister(registers, recall);
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(WindowDepth(), 1);
    return key;
  }
};

TEST_F(ChooseRegisterTest, RecallWithEveryRegisterEmptyOnlySaysSo) {
  WhileWaiting([] {
    EXPECT_EQ(WindowDepth(), 2);  // the error box, no register window
    EXPECT_EQ(Row(9, 23, 57), "║ All memory registers are empty! ║");
  });
  Type("\r");
  EXPECT_EQ(Choose(true), 0);
}

TEST_F(ChooseRegisterTest, DrawsBothColumnsCutToTheirWidths) {
  const std::string forty = "0123456789012345678901234567890123456789";
  registers.Store('B', forty);
  registers.Store('T', forty);
  registers.Store('0', "zero");
  // The dots make a cell that is not restored on closing differ from the earlier picture.
  FillRect(1, 1, 25, 80, U'.', 0x07);
  const CellGrid before = ScreenCells();
  WhileWaiting([&] {
    EXPECT_EQ(Row(4, 3, 8), "╔═[■]═");
    EXPECT_EQ(Row(23, 3, 4), "╚═");
    EXPECT_EQ(GetCharAt(23, 78), U'╝');
    for (int r = 5; r <= 22; ++r) EXPECT_EQ(CodeAt(r, 41), 0xB3) << r;
    EXPECT_EQ(Row(5, 4, 6), "A: ");
    // The left half has columns 4..40, 37 cells less 3 for "B: ", so 34 characters fit; the right
    // half, 42..77, leaves 33.
    EXPECT_EQ(Row(6, 4, 41), "B: " + forty.substr(0, 34) + "│");
    EXPECT_EQ(Row(22, 4, 5), "R:");
    EXPECT_EQ(Row(5, 42, 43), "S:");
    EXPECT_EQ(Row(6, 42, 78), "T: " + forty.substr(0, 33) + "║");
    EXPECT_EQ(Row(12, 42, 43), "Z:");
    EXPECT_EQ(Row(13, 42, 50), "0: zero  ");
    EXPECT_EQ(Row(22, 42, 43), "9:");
    EXPECT_EQ(GetAttrAt(6, 4), Colour(kList3));
    EXPECT_EQ(GetAttrAt(6, 7), Colour(kList1));
    EXPECT_EQ(GetAttrAt(5, 79), 0x07);  // no shadow
  });
  Type("\x1b");
  EXPECT_EQ(Choose(false), 0);
  EXPECT_EQ(ScreenCells(), before);
  // The cut concerns the drawing alone; the stored text stays whole.
  EXPECT_EQ(registers['B'], forty);
}

TEST_F(ChooseRegisterTest, SaveModeTakesAnyKeyEmptyOrNotFoldingLowerCase) {
  const struct {
    std::string keys;
    char chosen;
  } cases[] = {
      {"7", '7'},  {"k", 'K'},
      {"Z", 'Z'},  {"#-" + Ext(kScanHome) + "x", 'X'},  // Home's scan code 0x47 is not "G"
      {"\x1b", 0},
  };
  for (const auto& c : cases) {
    Type(c.keys);
    EXPECT_EQ(Choose(false), c.chosen) << c.keys;
  }
}

TEST_F(ChooseRegisterTest, RecallIgnoresEmptyRegisters) {
  registers.Store('M', "held");
  Type("Am");  // "A" is empty; "m" names "M"
  EXPECT_EQ(Choose(true), 'M');
}

TEST_F(ChooseRegisterTest, ClicksNameTheRegisterOfTheirRowAndHalf) {
  // Recall passes over empty registers, so the clicked ones need text. H is the eighth key, hence
  // row 5 + 7 = 12.
  for (char k : std::string("AHRSZ09")) registers.Store(k, "x");
  const struct {
    int row, col;
    char chosen;
  } cases[] = {
      {5, 4, 'A'},   {12, 40, 'H'}, {22, 20, 'R'}, {5, 42, 'S'},
      {12, 77, 'Z'}, {13, 60, '0'}, {22, 42, '9'},
  };
  for (const auto& c : cases) {
    Click(c.row, c.col);
    EXPECT_EQ(Choose(true), c.chosen) << c.row << "," << c.col;
  }
}

TEST_F(ChooseRegisterTest, ClicksOffTheRowsOrOnEmptyRowsDoNothing) {
  registers.Store('C', "x");
  Click(7, 41);   // the separator
  Click(7, 3);    // the frame
  Click(23, 20);  // the bottom frame
  Click(7, 78);   // the right frame
  Click(2, 40);   // outside
  Click(6, 10);   // register B, empty
  // A click wrongly accepted earlier would leave this one unused, which Choose reports.
  Click(7, 10);   // register C
  EXPECT_EQ(Choose(true), 'C');
}

TEST_F(ChooseRegisterTest, TheCloseButtonCancels) {
  registers.Store('C', "x");
  Click(4, 6);
  EXPECT_EQ(Choose(true), 0);
}

TEST_F(ChooseRegisterTest, WithoutTheMouseThereIsNoCloseButton) {
  MouseInUse = false;
  WhileWaiting([] { EXPECT_EQ(Row(4, 3, 8), "╔═════"); });
  Type("d");
  EXPECT_EQ(Choose(false), 'D');
}

}  // namespace
}  // namespace kiplex
