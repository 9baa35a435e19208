// Find from the main screen: "/" forward and "?" back, the text offered
// again, letter case, accents and LaTeX aside, going round the file with a
// notice, the text not found, the pattern respected, and UTF-8 typed.
#include <gtest/gtest.h>

#include "session.h"

namespace kiplex {
namespace {

const char kBib[] =
    "@article{first, author = {Ann Smith}, title = {Opening}, year = 1990}\n"
    "@book{braced, author = {Jos{\\'e} G{\\'o}mez}, title = {One}, year = 1991}\n"
    "@book{bare, author = {G\\'omez, A.}, title = {Two}, year = 1992}\n"
    "@misc{plain, author = {B. Smith}, title = {Three}, year = 1993}\n"
    "@misc{utf, author = {Luis G\xc3\xb3mez}, title = {Four}, year = 1994}\n";

TEST(Find, SlashGoesToEachEntryHoldingTheTextAndWrapsWithANotice) {
  ScreenSession s(OnFile(kBib));
  s.Type("N");
  s.Type("/");
  EXPECT_TRUE(OnScreen(s, " Find: ")) << s.Screen();
  s.Type("GOMEZ<enter>");
  EXPECT_EQ(TopLine(s), "▲ braced 2 ▲");
  // The last text is offered again: "/" and Enter finds the next one.
  s.Type("/");
  EXPECT_TRUE(OnScreen(s, " Find: GOMEZ")) << s.Screen();
  s.Type("<enter>");
  EXPECT_EQ(TopLine(s), "▲ bare 3 ▲");
  s.Type("/<enter>");
  EXPECT_EQ(TopLine(s), "▲ utf 5 ▲");
  s.Type("/<enter>");
  EXPECT_TRUE(OnScreen(s, " Search went on from the start. ")) << s.Screen();
  s.Type("<enter>");
  EXPECT_EQ(TopLine(s), "▲ braced 2 ▲");
}

TEST(Find, QuestionMarkGoesBackAndWrapsToTheEnd) {
  ScreenSession s(OnFile(kBib));
  s.Type("NNN");  // bare
  s.Type("?gomez<enter>");
  EXPECT_EQ(TopLine(s), "▲ braced 2 ▲");
  s.Type("?<enter>");
  EXPECT_TRUE(OnScreen(s, " Search went on from the end. ")) << s.Screen();
  s.Type("<enter>");
  EXPECT_EQ(TopLine(s), "▲ utf 5 ▲");
}

TEST(Find, TheTextFoundInTheKeyAnyFieldOrSpeltInLaTeXOrUtf8) {
  struct Case {
    std::string typed, reached;
  } cases[] = {
      {"jos\xc3\xa9", "braced 2"},   // typed with its accent
      {"G{\\'o}mez, a", "bare 3"},   // typed in LaTeX, blanks and case aside
      {"plain", "plain 4"},           // the key
      {"1994", "utf 5"},              // a number
      {"b. smith", "plain 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ScreenSession s(OnFile(kBib));
    s.Type("N");
    s.Type("/");
    s.Keys(c.typed);
    s.Type("<enter>");
    EXPECT_EQ(TopLine(s), "▲ " + c.reached + " ▲") << s.Screen();
  }
}

// Before the first entry is shown, Find starts at the start of the file.
TEST(Find, BeforeAnyEntryIsShownFindStartsAtTheFirst) {
  ScreenSession s(OnFile(kBib));
  s.Type("/smith<enter>");
  EXPECT_EQ(TopLine(s), "▲ first 1 ▲");
  EXPECT_NE(s.Row(3).find("Ann Smith"), std::string::npos) << s.Screen();
}

TEST(Find, TextNotFoundIsSaidAndTheEntryStays) {
  ScreenSession s(OnFile(kBib));
  s.Type("NN");
  s.Type("/nowhere<enter>");
  EXPECT_TRUE(OnScreen(s, " \"nowhere\" not found. ")) << s.Screen();
  s.Type("<enter>");
  EXPECT_EQ(TopLine(s), "▲ braced 2 ▲");
  EXPECT_NE(s.Row(3).find("G"), std::string::npos);
  // Esc clears the offered text; Enter on nothing moves nothing.
  s.Type("/<esc><enter>");
  EXPECT_FALSE(OnScreen(s, " Find: ")) << s.Screen();
  EXPECT_EQ(TopLine(s), "▲ braced 2 ▲");
}

TEST(Find, OnlyTheEntriesThePatternShowsAreSearched) {
  ScreenSession s(OnFile(kBib));
  s.Type("NPY1992-1994<enter><enter>");  // bare, plain, utf
  ASSERT_FALSE(OnScreen(s, "Edit Pattern")) << s.Screen();
  s.Type("N");
  ASSERT_EQ(TopLine(s), "▲ bare 1 3 ▲");
  s.Type("/gomez<enter>");
  EXPECT_EQ(TopLine(s), "▲ utf 3 5 ▲");
  s.Type("/<enter>");  // round past braced, which the pattern hides
  EXPECT_TRUE(OnScreen(s, " Search went on from the start. ")) << s.Screen();
  s.Type("<enter>");
  EXPECT_EQ(TopLine(s), "▲ bare 1 3 ▲");
  s.Type("/<esc>jos<enter>");
  EXPECT_TRUE(OnScreen(s, " \"jos\" not found. ")) << s.Screen();
}

}  // namespace
}  // namespace kiplex
