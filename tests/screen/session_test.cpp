#include "session.h"

#include <gtest/gtest.h>

#include "tui/colours.h"

namespace kiplex {
namespace {

TEST(Session, ShowsTheProgramsScreen) {
  ScreenSession s(OnFile("@book{a, title = {T}}\n"));
  EXPECT_EQ(s.Row(1).substr(0, 8), "  Next  ");
  EXPECT_EQ(s.CharAt(2, 1), U'▲');  // the scroll arrows: the mouse is in use
  EXPECT_EQ(s.CharAt(2, 80), U'▲');
  EXPECT_EQ(s.CharAt(13, 1), U'║');
  EXPECT_EQ(s.CharAt(25, 80), U'▼');
  EXPECT_EQ(s.Row(25).substr(0, 6), "▼═");
  EXPECT_EQ(s.AttrAt(1, 2), Colour(kTopMenu2));
  EXPECT_FALSE(s.Ended());
}

// The bar flushes the keys typed ahead each time it starts; keys given one
// at a time as the program waits all arrive.
TEST(Session, GivesEachKeyWhenTheProgramWaitsForIt) {
  ScreenSession s(OnFile("@book{a, title = {T}}\n"));
  s.Type("M<Esc><Right>Q");
  EXPECT_NE(s.Screen().find(" Really leave? "), std::string::npos) << s.Screen();
  s.Type("y");
  EXPECT_TRUE(s.Ended());
  EXPECT_EQ(s.ExitCode(), 0);
}

TEST(Session, ClicksAndDragsWithTheMouse) {
  ScreenSession s(OnFile("@book{a, title = {T}}\n"));
  s.Click(1, 17);
  EXPECT_NE(s.Row(3).find("│ Label    │"), std::string::npos) << s.Screen();
  EXPECT_EQ(s.CharAt(3, 16), U'│');
  s.Type("<Esc>");
  s.Press(1, 62);  // Misc opens while the button is held and follows the pointer
  s.Move(4, 65);
  EXPECT_EQ(s.AttrAt(4, 65), Colour(kMenu2));
  EXPECT_EQ(s.AttrAt(3, 65), Colour(kMenu1));
  s.Release();
  EXPECT_EQ(s.Row(4).find("Count entries"), std::string::npos);
}

TEST(Session, UnwindsAWaitingProgramAndStartsAfreshAfterwards) {
  for (int run = 0; run < 3; ++run) {
    ScreenSession s(OnFile("@book{a, title = {T}}\n"));
    s.Type("Q");
    EXPECT_FALSE(s.Ended());
  }
  ScreenSession s(OnFile("@book{a, title = {T}}\n"));
  EXPECT_EQ(s.Screen().find("Really leave?"), std::string::npos);
}

TEST(Session, MakesTheFilesInTheProgramsWorkingDirectory) {
  SessionOptions options;
  options.files["refs.bib"] = "@book{a, title = {T}}\n";
  options.files["sub/notes.txt"] = "x";
  ScreenSession s(options);
  EXPECT_EQ(std::filesystem::current_path(), s.Dir());
  EXPECT_EQ(s.ReadFile("refs.bib"), "@book{a, title = {T}}\n");
  EXPECT_TRUE(s.FileExists("sub/notes.txt"));
  EXPECT_FALSE(s.FileExists("other.bib"));
}

}  // namespace
}  // namespace kiplex
