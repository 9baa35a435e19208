/*
 * Checks how a DOS attribute byte becomes a terminal look: the low four bits give the foreground,
 * the next three the background and the top bit blinking. The second argument of LookOf is the
 * number of colours the terminal has, 0 meaning monochrome.
 */
#include "host/cell_look.h"

#include <gtest/gtest.h>

namespace kiplex {
namespace {

// Bits 0 and 2 change places while bits 1 and 3 stay, so cyan 3 (011) becomes 6 (110).
TEST(CellLook, DosColoursMapToTerminalColoursInDosOrder) {
  // DOS: 1 blue 2 green 3 cyan 4 red 5 magenta 6 brown; the terminal swaps red and blue.
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(TerminalColour(c), expected[c]) << c;
}

TEST(CellLook, SixteenColourTerminalShowsBrightColoursAndBlink) {
  // 0x9E is the blink bit, background 1, which maps to 4, and foreground 14, which maps to 11.
  const CellLook look = LookOf(0x9E, 16);  // blinking yellow on blue
  EXPECT_EQ(look.foreground, 11);
  EXPECT_EQ(look.background, 4);
  EXPECT_TRUE(look.blink);
  EXPECT_FALSE(look.bold);
}

TEST(CellLook, EightColourTerminalFallsBackToBold) {
  const CellLook look = LookOf(0x1F, 8);  // white on blue
  EXPECT_EQ(look.foreground, 7);
  EXPECT_EQ(look.background, 4);
  EXPECT_TRUE(look.bold);
  EXPECT_TRUE(LookOf(0x00, 8).hidden);
  // Bright black on black differs from the background by its brightness alone, yet must not count
  // as hidden.
  EXPECT_FALSE(LookOf(0x08, 8).hidden);
}

TEST(CellLook, MonochromeUsesReverseBoldAndUnderline) {
  EXPECT_TRUE(LookOf(0x70, 0).reverse);
  EXPECT_TRUE(LookOf(0x0F, 0).bold);
  EXPECT_TRUE(LookOf(0x01, 0).underline);
  EXPECT_TRUE(LookOf(0x00, 0).hidden);
  const CellLook normal = LookOf(0x07, 0);
  EXPECT_FALSE(normal.reverse || normal.bold || normal.underline || normal.hidden);
}

}  // namespace
}  // namespace kiplex
