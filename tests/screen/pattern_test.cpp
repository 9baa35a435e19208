// The pattern editor and the Pattern command through the whole program:
// building terms and operators with their refusals, leaving with RETURN or
// Esc, browsing under the pattern, and saving and loading pattern files.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "session.h"

namespace kiplex {
namespace {

const char kBib[] =
    "@article{Doe84, author = {Jane Doe}, title = {First}, year = 1984}\n"
    "@book{knuth68, author = {Donald Knuth}, title = {The Art}, year = 1968}\n"
    "@book{lamport86, author = {Leslie Lamport}, title = {LaTeX}, year = 1986}\n"
    "@misc{knuth89, author = {D. E. Knuth}, title = {Concrete}, year = 1989}\n"
    "@misc{roe90, author = {R. Roe}, title = {Notes}, year = 1990}\n"
    "@misc{knuth99, author = {Donald Knuth}, title = {Later}, year = 1999}\n"
    "\n";

// The pattern display's first line, trailing blanks dropped.
std::string Display(const ScreenSession& s) {
  std::string row = s.Row(11);
  const std::string bar = "║";
  row = row.substr(2 * bar.size());  // the two frame lines on the left
  row = row.substr(0, row.rfind(bar));
  row = row.substr(0, row.rfind(bar));
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

// A term from the open editor: E, the chooser's hot key, the text.
void Term(ScreenSession& s, const std::string& chooserKey, const std::string& text) {
  s.Type("E" + chooserKey + text + "<enter>");
}

// The labels shown by stepping with Next until the first comes back.
std::vector<std::string> Browse(ScreenSession& s) {
  std::vector<std::string> seen;
  for (int i = 0; i < 10; ++i) {
    s.Type("N");
    const std::string top = TopLine(s);
    if (!seen.empty() && top == seen.front()) break;
    seen.push_back(top);
  }
  return seen;
}

TEST(PatternEditor, AnEmptyPatternOpensTheFieldChooserAndEscLeavesItOff) {
  ScreenSession s(OnFile(kBib));
  s.Type("NP");
  EXPECT_TRUE(OnScreen(s, "Same as last field")) << s.Screen();  // the whole chooser, not its top
  s.Type("A");
  EXPECT_TRUE(OnScreen(s, "Enter Pattern: ")) << s.Screen();
  s.Type("knuth<enter>");
  EXPECT_EQ(Display(s), "\"author+editor: knuth\"");
  EXPECT_NE(s.Row(7).find("│ On  │"), std::string::npos) << s.Row(7);
  s.Type("<esc>");
  EXPECT_EQ(Browse(s).size(), 6u);  // every entry again
  s.Type("P");
  EXPECT_TRUE(OnScreen(s, "Same as last field")) << s.Screen();  // cleared: the chooser again
}

// The inputs of the running program take its rules: the registers behind
// Alt-S and Alt-R in an input wide enough to offer them, and the repair of
// unbalanced braces as the text leaves the input.
TEST(PatternEditor, ItsInputStoresAndRecallsRegistersAndRepairsBraces) {
  ScreenSession s(OnFile(kBib));
  s.Type("NPA");
  s.Type("a{b<a-s>");
  EXPECT_TRUE(OnScreen(s, "A:") && OnScreen(s, "Z:")) << s.Screen();  // the list of registers
  s.Type("B<c-u><a-r>B<enter>");
  EXPECT_TRUE(OnScreen(s, " Braces in text not balanced! ")) << s.Screen();
  s.Type("<enter>");
  EXPECT_EQ(Display(s), "\"author+editor: a{b}\"");
}

TEST(PatternEditor, OperatorsNeedTheirValuesAndTwoNotsCancel) {
  ScreenSession s(OnFile(kBib));
  s.Type("NP");
  s.Type("Aknuth<enter>");
  s.Type("*");
  EXPECT_TRUE(OnScreen(s, " Too many logical operations! ")) << s.Screen();
  s.Type("<enter>");
  s.Type("^");
  EXPECT_EQ(Display(s), "\"author+editor: knuth\" ^");
  s.Type("-");
  EXPECT_EQ(Display(s), "\"author+editor: knuth\"");
  Term(s, "Y", "1980-1990");
  s.Type("*");
  EXPECT_EQ(Display(s), "\"author+editor: knuth\" \"year: 1980-1990\" *");
  s.Type("<bs>");
  EXPECT_EQ(Display(s), "\"author+editor: knuth\" \"year: 1980-1990\"");
  s.Type("<enter>");
  EXPECT_TRUE(OnScreen(s, " Pattern not complete! ")) << s.Screen();
  s.Type("<enter>");
  s.Type("S");
  EXPECT_TRUE(OnScreen(s, " Pattern not complete! ")) << s.Screen();
  s.Type("<enter>");
  s.Type("+<enter>");
  EXPECT_FALSE(OnScreen(s, "Edit Pattern")) << s.Screen();
}

TEST(PatternEditor, SameAsLastFieldNeedsAnEarlierTermAndOtherFieldsAreChosenFromAList) {
  ScreenSession s(OnFile(kBib));
  s.Type("NPS");
  EXPECT_TRUE(OnScreen(s, " No previous fields have beed defined! ")) << s.Screen();
  s.Type("<enter>");
  EXPECT_EQ(Display(s), "");
  s.Type("EO");
  ASSERT_TRUE(OnScreen(s, "entry_name")) << s.Screen();
  s.Type(" <enter>");  // the first item: the entry name
  s.Type("knuth<enter>");
  Term(s, "S", "9");
  EXPECT_EQ(Display(s), "\"entry_name: knuth\" \"entry_name: 9\"");
}

TEST(PatternEditor, TheButtonsAnswerClicksAndTheMenuItemLeavesLikeReturn) {
  ScreenSession s(OnFile(kBib));
  s.Type("NPAknuth<enter>");
  s.Click(7, 30);  // Respect case
  EXPECT_NE(s.Row(7).find("Respect case on "), std::string::npos) << s.Row(7);
  s.Click(4, 10);  // Enter pattern
  ASSERT_TRUE(OnScreen(s, "Same as last field")) << s.Screen();
  s.Type("Sx<enter>");
  s.Click(4, 24);  // OR
  EXPECT_EQ(Display(s), "\"author+editor: knuth\" \"author+editor: x\" +");
  s.Click(7, 5);  // Off
  EXPECT_NE(s.Row(7).find("│ Off │"), std::string::npos) << s.Row(7);
  s.Click(1, 46);  // " Pattern " on the top menu
  EXPECT_FALSE(OnScreen(s, "Edit Pattern")) << s.Screen();
  EXPECT_EQ(TopLine(s), "▲ Doe84 1 ▲");  // the pattern is off
}

// The numeric terms: the year is read as a number, so 1985-1990 is a range.
TEST(PatternCommand, AuthorAndAYearRangeShowOnlyTheMatchingEntriesRenumbered) {
  struct Case {
    std::string terms;
    std::vector<std::string> shown;
  } cases[] = {
      {"Aknuth<enter>EY1980-1990<enter>*", {"▲ knuth89 1 4 ▲"}},
      {"Y1985-1990<enter>", {"▲ lamport86 1 3 ▲", "▲ knuth89 2 4 ▲", "▲ roe90 3 5 ▲"}},
      {"Y1990<enter>", {"▲ roe90 1 5 ▲"}},
      {"Y198<enter>", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terms);
    ScreenSession s(OnFile(kBib));
    s.Type("NP" + c.terms + "<enter>");  // Doe84 does not fit any of them
    ASSERT_FALSE(OnScreen(s, "Edit Pattern")) << s.Screen();
    if (c.shown.empty()) {
      s.Type("N");
      EXPECT_TRUE(OnScreen(s, " No entry found. ")) << s.Screen();
      continue;
    }
    EXPECT_EQ(Browse(s), c.shown);
  }
}

// After the editor the current entry is counted again under the new
// pattern, or, when it does not fit, no longer shown.
TEST(PatternCommand, TheCurrentEntryIsCountedAgainOrHidden) {
  ScreenSession s(OnFile(kBib));
  s.Type("NNNNN");
  ASSERT_EQ(TopLine(s), "▲ roe90 5 ▲");
  s.Type("PAo<enter><enter>");  // Doe, Donald Knuth, Lamport, Roe: not D. E. Knuth
  EXPECT_EQ(TopLine(s), "▲ roe90 4 5 ▲");
  EXPECT_NE(s.Row(3).find("R. Roe"), std::string::npos) << s.Screen();
  s.Type("B");
  EXPECT_EQ(TopLine(s), "▲ lamport86 3 3 ▲");
  s.Type("B");
  ASSERT_EQ(TopLine(s), "▲ knuth68 2 2 ▲");
  s.Type("PC");  // Clear all, and a term knuth68 does not satisfy
  Term(s, "A", "roe");
  s.Type("<enter>");
  EXPECT_EQ(TopLine(s), "▲ ▲");
  EXPECT_EQ(s.Row(3).find("Donald"), std::string::npos) << s.Screen();
  s.Type("N");
  EXPECT_EQ(TopLine(s), "▲ roe90 1 5 ▲");
}

// A pattern file put together by hand from the record layout: author (field
// 1) contains "knuth" AND NOT year (field 7) 1960-1970; the bytes that no
// term uses hold what they happen to hold.
std::string HandWrittenRecord() {
  std::string r(7355, '\xAA');
  const char tokens[] = {1, 2, '\xFD', '\xFE'};
  for (size_t i = 0; i < sizeof tokens; ++i) r[i] = tokens[i];
  r[25] = 1;
  r[26] = 1;
  const std::string texts[] = {"knuth", "1960-1970"};
  for (int t = 0; t < 2; ++t) {
    r[50 + t * 256] = static_cast<char>(texts[t].size());
    r.replace(50 + t * 256 + 1, texts[t].size(), texts[t]);
  }
  r[6450] = 1;
  r[6450 + 36] = 7;
  r[7350] = 4;  // tokens
  r[7351] = 2;  // terms
  r[7352] = 1;  // stack depth
  r[7353] = 1;  // on
  r[7354] = 1;  // case not respected
  return r;
}

TEST(PatternFiles, AHandWrittenFileLoadsFiltersAndIsSavedAgainByteForByte) {
  SessionOptions options = OnFile(kBib, {"/p", "hand"});
  options.files["hand.ptn"] = HandWrittenRecord();
  ScreenSession s(options);
  EXPECT_EQ(Browse(s), (std::vector<std::string>{"▲ knuth89 1 4 ▲", "▲ knuth99 2 6 ▲"}));
  s.Type("P");
  EXPECT_EQ(Display(s), "\"author: knuth\" \"year: 1960-1970\" ^ *");
  s.Type("S");
  ASSERT_TRUE(OnScreen(s, " Save to file: ")) << s.Screen();
  s.Type("again<enter>");
  EXPECT_EQ(s.ReadFile("again.ptn"), HandWrittenRecord());
  // An existing file is replaced only when the user says so.
  s.Type("S");
  s.Type("again<enter>");
  EXPECT_TRUE(OnScreen(s, " exists. ")) << s.Screen();
  s.Type("C");  // Cancel: asked again
  ASSERT_TRUE(OnScreen(s, " Save to file: again")) << s.Screen();
  s.Type("<esc><enter>");
  s.Type("C");  // Clear all
  s.Type("L");
  ASSERT_TRUE(OnScreen(s, " Load from file: ")) << s.Screen();
  s.Type("again<enter>");
  EXPECT_EQ(Display(s), "\"author: knuth\" \"year: 1960-1970\" ^ *");
  s.Type("<enter>");  // knuth89 stays current
  EXPECT_EQ(Browse(s), (std::vector<std::string>{"▲ knuth99 2 6 ▲", "▲ knuth89 1 4 ▲"}));
}

TEST(PatternFiles, NothingToSaveAShortFileAndAReadOnlyFileAreRefused) {
  SessionOptions options = OnFile(kBib);
  options.files["short.ptn"] = HandWrittenRecord().substr(0, 7354);
  options.files["locked.ptn"] = HandWrittenRecord();
  options.readOnly = {"locked.ptn"};
  ScreenSession s(options);
  s.Type("PQ");  // no term
  s.Type("S");
  EXPECT_TRUE(OnScreen(s, " Nothing to save! ")) << s.Screen();
  s.Type("<enter>");
  s.Type("L");
  s.Type("short<enter>");
  EXPECT_TRUE(OnScreen(s, "Unable to read from \"" + (s.Dir() / "short.ptn").string() + "\"!"))
      << s.Screen();
  s.Type("<enter>");
  ASSERT_TRUE(OnScreen(s, " Load from file: ")) << s.Screen();  // asked again
  s.Type("<esc><enter>");
  EXPECT_EQ(Display(s), "");
  Term(s, "A", "x");
  s.Type("S");
  s.Type("locked<enter>");
  EXPECT_TRUE(OnScreen(s, "is ReadOnly!")) << s.Screen();
  s.Type("<enter>");
  ASSERT_TRUE(OnScreen(s, " Save to file: ")) << s.Screen();
  s.Type("<enter>");
  EXPECT_EQ(s.ReadFile("locked.ptn"), HandWrittenRecord());
}

// A term typed with UTF-8 letters keeps them and finds them, in either
// case while case is not respected (the default); accents still count.
TEST(PatternCommand, ATermWithAccentedLettersMatchesThem) {
  for (const std::string typed : {"Gómez", "GÓMEZ", "gÓmez"}) {
    SCOPED_TRACE(typed);
    ScreenSession s(
        OnFile("@misc{plain, author = {Luis Gomez}}\n"
               "@misc{utf, author = {Luis G\xc3\xb3mez}}\n"
               "@misc{upper, author = {LUIS G\xc3\x93MEZ}}\n"));
    s.Type("NPA");
    s.Type(typed + "<enter>");
    EXPECT_EQ(Display(s), "\"author+editor: " + typed + "\"");
    s.Type("<enter>");
    EXPECT_EQ(Browse(s), (std::vector<std::string>{"▲ utf 1 2 ▲", "▲ upper 2 3 ▲"}));
  }
}

}  // namespace
}  // namespace kiplex
