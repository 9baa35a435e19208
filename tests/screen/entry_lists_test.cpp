// The entry list and the overview as the Goto pull-down opens them, the
// Pattern command's fresh count under a pattern loaded with /p, and
// browsing two linked files.
#include <gtest/gtest.h>

#include "session.h"

namespace kiplex {
namespace {

// One entry over four lines for each label, with "Title <label>" shown.
std::string Entries(const std::vector<std::string>& labels) {
  std::string text;
  for (const std::string& label : labels)
    text += "@book{" + label + ",\n  title = {Title " + label + "},\n  author = {Au " + label +
            "}\n}\n\n";
  return text;
}

std::vector<std::string> Numbered(const std::string& prefix, int from, int to) {
  std::vector<std::string> labels;
  for (int n = from; n <= to; ++n) labels.push_back(prefix + std::to_string(n));
  return labels;
}

TEST(EntryListSession, ChoosesWithEnterALetterOrTheMouseAndBacksOutWithEsc) {
  ScreenSession s(OnFile(Entries({"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta"})));
  s.Type("GE");
  EXPECT_NE(s.Row(3).find("(1 to 7)"), std::string::npos) << s.Screen();
  EXPECT_NE(s.Row(4).find("alpha          beta           gamma"), std::string::npos);
  EXPECT_NE(s.Row(5).find("zeta           eta"), std::string::npos);
  s.Type("<enter>");
  EXPECT_EQ(TopLine(s), "▲ alpha 1 ▲");
  EXPECT_NE(s.Row(4).find("Title alpha"), std::string::npos) << s.Screen();

  s.Type("GEe<enter>");  // the first label after the cursor starting with "e"
  EXPECT_EQ(TopLine(s), "▲ epsilon 5 ▲");
  s.Type("GEee<down><enter>");  // epsilon, eta, then round the columns to item 2
  EXPECT_EQ(TopLine(s), "▲ beta 2 ▲");
  s.Type("GE");
  s.Click(5, 20);  // "eta", item 7
  EXPECT_EQ(TopLine(s), "▲ eta 7 ▲");
  EXPECT_FALSE(OnScreen(s, "(1 to 7)"));

  const std::string shown = s.Screen();
  s.Type("GE<right><right><esc>");
  EXPECT_EQ(s.Screen(), shown);
  s.Type("N");
  EXPECT_EQ(TopLine(s), "▲ alpha 1 ▲");
}

// Letters typed quickly make a prefix, looked for on every page of the
// entry list and the overview, round the file; after a pause a key starts
// a new one.
TEST(EntryListSession, TypedLettersJumpToTheKeyOnAnyPage) {
  std::vector<std::string> labels = Numbered("k", 1, 150);
  for (const char* l : {"smith", "smyth", "zed"}) labels.push_back(l);
  struct Case {
    std::string list, keys;
    bool pause;  // a pause before the last key
    std::string reached;
  } cases[] = {
      {"GE", "smy", false, "▲ smyth 152 ▲"},
      {"GE", "Sm", false, "▲ smith 151 ▲"},
      {"GE", "sz", true, "▲ zed 153 ▲"},
      {"GE", "k12", false, "▲ k12 12 ▲"},  // round the file to the first page
      {"GO", "smy", false, "▲ smyth 152 ▲"},
      {"GO", "sz", true, "▲ zed 153 ▲"},
      {"GO", "k12", false, "▲ k12 12 ▲"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list + " " + c.keys);
    ScreenSession s(OnFile(Entries(labels)));
    s.Type("GN140<enter>");  // the overview opens at the current entry
    s.Type(c.list);
    s.Type(c.keys.substr(0, c.keys.size() - 1));
    if (c.pause) s.Advance(1500);
    s.Type(c.keys.substr(c.keys.size() - 1) + "<enter>");
    EXPECT_EQ(TopLine(s), c.reached) << s.Screen();
  }
}

TEST(EntryListSession, PagesOfAHundred) {
  ScreenSession s(OnFile(Entries(Numbered("k", 1, 101))));
  s.Type("GE");
  EXPECT_NE(s.Row(3).find("(1 to 100)"), std::string::npos) << s.Screen();
  s.Type("<pgdn>");
  EXPECT_NE(s.Row(3).find("(101)"), std::string::npos) << s.Screen();
  EXPECT_NE(s.Row(4).find("k101"), std::string::npos);
  s.Type("<pgdn>");  // there is no third page
  EXPECT_NE(s.Row(3).find("(101)"), std::string::npos);
  s.Type("<enter>");
  EXPECT_EQ(TopLine(s), "▲ k101 101 ▲");
  s.Type("GE<pgup><end><enter>");
  EXPECT_EQ(TopLine(s), "▲ k100 100 ▲");
}

TEST(EntryListSession, OverviewPagesFromTheCurrentEntryAndChooses) {
  ScreenSession s(OnFile(Entries(Numbered("k", 1, 45))));
  s.Type("GO");
  EXPECT_NE(s.Row(3).find("Overview"), std::string::npos) << s.Screen();
  EXPECT_NE(s.Row(3).find("(1 to 20)"), std::string::npos);
  EXPECT_NE(s.Row(4).find("k1  Au k1   Title k1"), std::string::npos) << s.Row(4);
  EXPECT_NE(s.Row(23).find("k20 Au k20  Title k20"), std::string::npos) << s.Row(23);
  s.Type("<pgdn><pgdn>");
  EXPECT_NE(s.Row(3).find("(41 to 45)"), std::string::npos) << s.Screen();
  EXPECT_NE(s.Row(8).find("k45"), std::string::npos);
  EXPECT_EQ(s.Row(9).find("k"), std::string::npos);
  s.Type("<down><down><enter>");
  EXPECT_EQ(TopLine(s), "▲ k43 43 ▲");
  EXPECT_NE(s.Row(4).find("Title k43"), std::string::npos);

  s.Type("GO");  // from the current entry
  EXPECT_NE(s.Row(3).find("(43 to 45)"), std::string::npos) << s.Screen();
  s.Type("<pgup>");
  EXPECT_NE(s.Row(3).find("(23 to 42)"), std::string::npos) << s.Screen();
  s.Click(10, 40);  // the seventh row
  EXPECT_EQ(TopLine(s), "▲ k29 29 ▲");

  const std::string shown = s.Screen();
  s.Type("GO<down><esc>");
  EXPECT_EQ(s.Screen(), shown);
  s.Type("N");
  EXPECT_EQ(TopLine(s), "▲ k30 30 ▲");
}

TEST(EntryListSession, EmptyFileHasNoLists) {
  for (const char* item : {"E", "O"}) {
    ScreenSession s(OnFile("% no entries\n"));
    s.Type(std::string("G") + item);
    EXPECT_TRUE(OnScreen(s, " No entries found. ")) << s.Screen();
    s.Type("<enter>");
    EXPECT_EQ(TopLine(s), "▲ ▲");
  }
}

// With a pattern on, the lists and the numbers count only the entries it
// accepts; after the Pattern command the next overview starts at the first.
TEST(EntryListSession, PatternFromTheCommandLine) {
  SessionOptions options =
      OnFile(Entries({"a1", "b1", "a2", "b2", "a3", "b3", "a4"}), {"/p", "names.ptn"});
  options.files["names.ptn"] = PatternOnEntryName("A");
  ScreenSession s(options);
  s.Type("NNN");
  EXPECT_EQ(TopLine(s), "▲ a3 3 5 ▲");  // matchNumber and entryNumber
  s.Type("GE");
  EXPECT_NE(s.Row(4).find("a1             a2             a3             a4"), std::string::npos)
      << s.Screen();
  s.Type("<esc>GO");
  EXPECT_NE(s.Row(3).find("(3 to 4)"), std::string::npos) << s.Screen();
  s.Type("<esc>");
  EXPECT_EQ(TopLine(s), "▲ a3 3 5 ▲");

  s.Type("P");  // the pattern editor, left with RETURN: the count again
  EXPECT_NE(s.Row(2).find("Edit Pattern"), std::string::npos) << s.Screen();
  s.Type("<enter>");
  EXPECT_EQ(TopLine(s), "▲ a3 3 5 ▲");
  EXPECT_NE(s.Row(4).find("Title a3"), std::string::npos);
  s.Type("GO");
  EXPECT_NE(s.Row(3).find("(1 to 4)"), std::string::npos) << s.Screen();
  s.Type("<esc>GO");  // the flag is used up
  EXPECT_NE(s.Row(3).find("(3 to 4)"), std::string::npos) << s.Screen();
  s.Type("<esc>GN4<enter>");
  EXPECT_EQ(TopLine(s), "▲ a4 4 7 ▲");
  s.Type("GN5<enter>");
  EXPECT_TRUE(OnScreen(s, " Tried to go beyond the last entry! ")) << s.Screen();
  s.Type("<enter>B");
  EXPECT_EQ(TopLine(s), "▲ a3 3 5 ▲");
}

// Two linked files read as one: the numbers run on, the label names the
// file of the entry shown, and a list can choose in either file.
TEST(EntryListSession, TwoLinkedFiles) {
  SessionOptions options = OnFile(Entries({"a1", "a2", "a3"}), {"more.bib", "/link"});
  options.files["more.bib"] = Entries({"b1", "b2"});
  ScreenSession s(options);
  EXPECT_NE(s.Row(25).find("═+"), std::string::npos) << s.Row(25);
  s.Type("NNNN");
  EXPECT_EQ(TopLine(s), "▲ b1 4 ▲");
  EXPECT_NE(s.Row(25).find("/more.bib═"), std::string::npos) << s.Row(25);
  s.Type("B");
  EXPECT_EQ(TopLine(s), "▲ a3 3 ▲");
  EXPECT_NE(s.Row(25).find("/refs.bib═"), std::string::npos) << s.Row(25);
  s.Type("GE<end><enter>");
  EXPECT_EQ(TopLine(s), "▲ b2 5 ▲");
  EXPECT_NE(s.Row(4).find("Title b2"), std::string::npos);
  EXPECT_NE(s.Row(25).find("/more.bib═"), std::string::npos) << s.Row(25);
  s.Type("GO<esc>");
  EXPECT_EQ(TopLine(s), "▲ b2 5 ▲");
  s.Type("GE<esc>");
  EXPECT_EQ(TopLine(s), "▲ b2 5 ▲");
  EXPECT_NE(s.Row(25).find("/more.bib═"), std::string::npos) << s.Row(25);
  s.Type("N");
  EXPECT_EQ(TopLine(s), "▲ a1 1 ▲");
  s.Type("GN4<enter>B");
  EXPECT_EQ(TopLine(s), "▲ a3 3 ▲");
  s.Type("GLb2<enter>");
  EXPECT_EQ(TopLine(s), "▲ b2 5 ▲");
}

}  // namespace
}  // namespace kiplex
