// Browsing the whole program: Next and Back, Goto Number and Goto Label,
// scrolling a long entry, leaving, and the clicks in the entry window.
#include <gtest/gtest.h>

#include "session.h"

namespace kiplex {
namespace {

// Entries e<from> .. e<to>, each over four lines, with "Title <n>" shown.
std::string Entries(int from, int to) {
  std::string text;
  for (int n = from; n <= to; ++n)
    text += "@book{e" + std::to_string(n) + ",\n  title = {Title " + std::to_string(n) +
            "},\n  year = 2000\n}\n\n";
  return text;
}

// The 22 rows of entry text.
std::vector<std::string> TextRows(const ScreenSession& s) {
  std::vector<std::string> rows;
  for (int r = 3; r <= 24; ++r) rows.push_back(s.Row(r));
  return rows;
}

TEST(Browse, NextShowsEachEntryAndWrapsFromTheLastToTheFirstWithoutAMessage) {
  ScreenSession s(OnFile(Entries(1, 3)));
  EXPECT_EQ(TopLine(s), "▲ ▲");  // no entry until the first Next
  s.Type("<enter>");
  EXPECT_EQ(TopLine(s), "▲ e1 1 ▲");
  EXPECT_NE(s.Row(3).find("Title 1"), std::string::npos) << s.Screen();
  s.Type("N");
  EXPECT_EQ(TopLine(s), "▲ e2 2 ▲");
  s.Type("NN");
  EXPECT_EQ(TopLine(s), "▲ e1 1 ▲");
  EXPECT_NE(s.Row(3).find("Title 1"), std::string::npos);
  EXPECT_FALSE(OnScreen(s, "found")) << s.Screen();
}

TEST(Browse, NextReportsASingleEntryAndAnEmptyFile) {
  struct Case {
    std::string bib, message;
    int nexts;
  } cases[] = {
      {Entries(1, 1), " No additional entry found. ", 2},
      {"% nothing but a comment\n", " No entry found. ", 1},
      {"", " No entry found. ", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message + " after " + std::to_string(c.nexts));
    ScreenSession s(OnFile(c.bib));
    for (int i = 0; i < c.nexts; ++i) s.Type("N");
    EXPECT_TRUE(OnScreen(s, c.message)) << s.Screen();
    s.Type("<enter>");
    EXPECT_FALSE(OnScreen(s, c.message));
    EXPECT_EQ(TopLine(s), c.nexts == 2 ? "▲ e1 1 ▲" : "▲ ▲");
  }
}

TEST(Browse, BackStepsToTheEntryBeforeAndDoesNothingOnTheFirst) {
  ScreenSession s(OnFile(Entries(1, 3)));
  s.Type("NNN");
  s.Type("B");
  EXPECT_EQ(TopLine(s), "▲ e2 2 ▲");
  EXPECT_NE(s.Row(3).find("Title 2"), std::string::npos);
  s.Type("B");
  EXPECT_EQ(TopLine(s), "▲ e1 1 ▲");
  const std::string before = s.Screen();
  s.Type("B");
  EXPECT_EQ(s.Screen(), before);
}

// A long entry scrolls; going to the entry it shows already keeps the
// scrolling, since nothing moves.
TEST(Browse, GotoNumber) {
  std::string words;
  for (int i = 0; i < 300; ++i) words += "word" + std::to_string(i) + " ";
  ScreenSession s(
      OnFile(Entries(1, 2) + "@book{long,\n  title = {" + words + "}\n}\n" + Entries(4, 5)));
  s.Type("GN2<enter>");
  EXPECT_EQ(TopLine(s), "▲ e2 2 ▲");
  EXPECT_NE(s.Row(3).find("Title 2"), std::string::npos);

  s.Type("GN3<enter><pgdn><pgdn>");
  EXPECT_EQ(TopLine(s), "▲ long 3 ▲");
  const std::string scrolled = s.Screen();
  EXPECT_EQ(s.Row(3).find("word0 "), std::string::npos);
  s.Type("GN3<enter>");
  EXPECT_EQ(s.Screen(), scrolled);
  s.Type("GN0<enter>");
  EXPECT_EQ(s.Screen(), scrolled);
  s.Type("<pgdn>");  // the entry is still current: it scrolls on
  EXPECT_NE(s.Screen(), scrolled);
  s.Type("<pgup>");
  EXPECT_EQ(s.Screen(), scrolled);
  s.Type("GN<enter>");
  EXPECT_EQ(s.Screen(), scrolled);

  // Every number a 32-bit count can hold is taken whole, and one past the
  // largest is beyond the last entry too.
  for (const char* number : {"6", "1000005", "2147483647", "9999999999"}) {
    s.Type(std::string("GN") + number + "<enter>");
    EXPECT_TRUE(OnScreen(s, " Tried to go beyond the last entry! ")) << number << "\n" << s.Screen();
    s.Type("<enter>");
    EXPECT_EQ(s.Screen(), scrolled) << number;
  }
  s.Type("GN0000000004<enter>");  // all ten digits count
  EXPECT_EQ(TopLine(s), "▲ e4 4 ▲");
  s.Type("GN5<enter>");
  EXPECT_EQ(TopLine(s), "▲ e5 5 ▲");
  s.Type("GN1<enter>");
  EXPECT_EQ(TopLine(s), "▲ e1 1 ▲");
}

TEST(Browse, GotoNumberTakesOnlyDigits) {
  ScreenSession s(OnFile(Entries(1, 12)));
  s.Type("GNx1-2<enter>");
  EXPECT_EQ(TopLine(s), "▲ e12 12 ▲");
}

// A plain text is looked for anywhere in the header lines after the current
// entry, "<key>" is the entry with exactly that key; both ignore case.
TEST(Browse, GotoLabel) {
  ScreenSession s(OnFile("@article{jones1999,\n  title = {J}\n}\n" + Entries(1, 2) +
                         "@book{smith2000,\n  title = {S2000}\n}\n"
                         "@book{smith,\n  title = {S}\n}\n"));
  s.Type("GLsmith<enter>");
  EXPECT_EQ(TopLine(s), "▲ smith2000 4 ▲");
  EXPECT_NE(s.Row(3).find("S2000"), std::string::npos);
  s.Type("GFGL<lt>SMITH><enter>");
  EXPECT_EQ(TopLine(s), "▲ smith 5 ▲");
  s.Type("GLarticle<enter>");  // the type is part of the header line; the search wraps
  EXPECT_EQ(TopLine(s), "▲ jones1999 1 ▲");
  s.Type("GLE2<enter>");
  EXPECT_EQ(TopLine(s), "▲ e2 3 ▲");
  s.Type("GL<lt>smi><enter>");
  EXPECT_TRUE(OnScreen(s, " Entry named \"<smi>\" not found! ")) << s.Screen();
  s.Type("<enter>");
  EXPECT_EQ(TopLine(s), "▲ e2 3 ▲");
  EXPECT_NE(s.Row(3).find("Title 2"), std::string::npos);
  s.Type("GLno one, at.all;<enter>");  // blanks and "," cannot be typed
  EXPECT_TRUE(OnScreen(s, " Entry named \"nooneat.all;\" not found! ")) << s.Screen();
  s.Type("<enter>");
  EXPECT_EQ(TopLine(s), "▲ e2 3 ▲");
  const std::string before = s.Screen();
  s.Type("GL<enter>");
  EXPECT_EQ(s.Screen(), before);
}

// PgDn scrolls one line while more than 22 lines lie below the top one; End
// goes to the same place at once, Home and PgUp back.
TEST(Browse, ScrollsALongEntryAndNotAShortOne) {
  std::string words;
  for (int i = 0; i < 300; ++i) words += "word" + std::to_string(i) + " ";
  ScreenSession s(OnFile(Entries(1, 1) + "@book{long,\n  title = {" + words + "}\n}\n"));
  s.Type("N");
  const std::string shortEntry = s.Screen();
  for (const char* key : {"<pgdn>", "<end>", "<pgup>", "<home>"}) {
    s.Type(key);
    EXPECT_EQ(s.Screen(), shortEntry) << key;
  }

  s.Type("N");
  const std::vector<std::string> top = TextRows(s);
  s.Type("<pgdn>");
  std::vector<std::string> rows = TextRows(s);
  EXPECT_TRUE(std::equal(rows.begin(), rows.end() - 1, top.begin() + 1)) << s.Screen();
  EXPECT_EQ(TopLine(s), "▲ long 2 ▲");

  int steps = 1;
  for (;;) {
    const std::string last = s.Screen();
    s.Type("<pgdn>");
    if (s.Screen() == last) break;
    ++steps;
  }
  EXPECT_GT(steps, 3);
  const std::string bottom = s.Screen();
  EXPECT_NE(bottom.find("word299"), std::string::npos) << bottom;
  s.Type("<home>");
  EXPECT_EQ(TextRows(s), top);
  s.Type("<pgup>");
  EXPECT_EQ(TextRows(s), top);
  s.Type("<end>");
  EXPECT_EQ(s.Screen(), bottom);
  for (int i = 0; i < steps; ++i) s.Type("<pgup>");
  EXPECT_EQ(TextRows(s), top);
  s.Type("<end>N");  // the next entry starts from its first line
  EXPECT_EQ(s.Screen(), shortEntry);
}

TEST(Browse, EscAsksReallyLeave) {
  ScreenSession s(OnFile(Entries(1, 2)));
  s.Type("N<esc>");
  EXPECT_TRUE(OnScreen(s, " Really leave? ")) << s.Screen();
  s.Type("n");
  EXPECT_FALSE(s.Ended());
  EXPECT_FALSE(OnScreen(s, " Really leave? "));
  EXPECT_EQ(TopLine(s), "▲ e1 1 ▲");
  s.Type("Q");
  EXPECT_TRUE(OnScreen(s, " Really leave? "));
  s.Type("y");
  EXPECT_TRUE(s.Ended());
  EXPECT_EQ(s.ExitCode(), 0);
}

// A click on the entry opens the editor, which is refused in LINK mode, on
// a read-only file and without an aux file; each refusal is shown once.
TEST(Browse, EditByMouseIsRefusedWhereEditingIsNot) {
  struct Case {
    const char* what;
    SessionOptions options;
    std::string message;
  } cases[] = {
      {"LINK", OnFile(Entries(1, 2), {"other.bib", "/link"}),
       " Edit not allowed while in LINK mode! "},
      {"chmod a-w", OnFile(Entries(1, 2)), "/refs.bib is Read Only! "},
      {"/readonly", OnFile(Entries(1, 2), {"/readonly"}), "/refs.bib is read only (/readonly). "},
  };
  cases[0].options.files["other.bib"] = Entries(3, 3);
  cases[1].options.readOnly = {"refs.bib"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenSession s(c.options);
    s.Click(10, 40);  // no entry yet: nothing to edit
    EXPECT_EQ(s.Screen().find("╔"), std::string::npos) << s.Screen();
    s.Type("N");
    const std::string shown = s.Screen();
    s.Click(3, 4);
    EXPECT_TRUE(OnScreen(s, c.message)) << s.Screen();
    s.Type("<enter>");
    EXPECT_EQ(s.Screen(), shown);
    s.Type("N");
    EXPECT_EQ(TopLine(s), "▲ e2 2 ▲");
  }
}

TEST(Browse, AddIsRefusedOnAReadOnlyFile) {
  SessionOptions options = OnFile(Entries(1, 2));
  options.readOnly = {"refs.bib"};
  ScreenSession s(options);
  s.Type("NA");
  EXPECT_TRUE(OnScreen(s, "/refs.bib is Read Only! ")) << s.Screen();
  s.Type("<enter>");
  EXPECT_EQ(TopLine(s), "▲ e1 1 ▲");
  EXPECT_FALSE(OnScreen(s, "Read Only"));
}

// A file in a wide encoding (told by its byte-order mark) is only shown:
// the notice says so at the start, and Add is refused, so the file never
// gets 8-bit text added to it.
TEST(Browse, AFileWithAWideByteOrderMarkIsOpenedReadOnly) {
  struct Case {
    std::string mark;
    const char* encoding;
  } cases[] = {
      {"\xFF\xFE", "UTF-16"},
      {"\xFE\xFF", "UTF-16"},
      {std::string("\xFF\xFE\0\0", 4), "UTF-32"},
      {std::string("\0\0\xFE\xFF", 4), "UTF-32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    const std::string text = c.mark + std::string("@\0m\0i\0s\0c\0{\0a\0}\0\n\0", 18);
    ScreenSession s(OnFile(text));
    // (The box breaks the notice between words where the name is long.)
    EXPECT_TRUE(OnScreen(s, "/refs.bib is " + std::string(c.encoding))) << s.Screen();
    EXPECT_TRUE(OnScreen(s, "text: opened read only.")) << s.Screen();
    s.Type("<enter>A");
    EXPECT_TRUE(OnScreen(s, "/refs.bib is Read Only! ")) << s.Screen();
    s.Type("<enter>");
    EXPECT_EQ(s.ReadFile("refs.bib"), text);
  }
}

// A CR alone ends a line like an LF, in a file whose lines all end so and
// inside a line of an LF file: the entries are read and can be changed.
TEST(Browse, LoneCrLineEndsAreLineEnds) {
  for (const std::string text :
       {"% head\r@book{e1,\r  title = {Title\r 1}\r}\r\r@book{e2, title = {Title 2}}\r",
        "% head\n@book{e1,\n  title = {Title\r 1}\n}\n\n@book{e2, title = {Title 2}}\n"}) {
    SCOPED_TRACE(text[6] == '\r' ? "CR" : "LF");
    ScreenSession s(OnFile(text));
    s.Type("<enter>");
    EXPECT_EQ(TopLine(s), "▲ e1 1 ▲") << s.Screen();
    EXPECT_NE(s.Row(3).find("Title 1"), std::string::npos) << s.Screen();
    s.Type("N");
    EXPECT_EQ(TopLine(s), "▲ e2 2 ▲") << s.Screen();
    EXPECT_FALSE(OnScreen(s, "Read Only")) << s.Screen();
    EXPECT_EQ(s.ReadFile("refs.bib"), text);
  }
}

// The file label in the bottom frame line stands for the Files command, not
// for editing; the label stays however often it is clicked.
TEST(Browse, ClickOnTheFileLabelIsNoEdit) {
  SessionOptions options = OnFile(Entries(1, 2));
  options.readOnly = {"refs.bib"};
  ScreenSession s(options);
  const std::string label = s.Row(25);
  EXPECT_NE(label.find("═*"), std::string::npos) << label;
  s.Click(25, 5);  // the Files command, left with the same file current
  EXPECT_TRUE(OnScreen(s, "BibFile 1:")) << s.Screen();
  s.Type("<enter>");
  EXPECT_EQ(s.Row(25), label);
  s.Type("N");
  const std::string shown = s.Screen();
  s.Click(25, 8);
  s.Type("<enter>");
  EXPECT_EQ(s.Screen(), shown);
  s.Type("N");
  EXPECT_EQ(TopLine(s), "▲ e2 2 ▲");
  s.Click(25, 76);  // the entry type at the right is the entry's: edit by mouse
  EXPECT_TRUE(OnScreen(s, "/refs.bib is Read Only! ")) << s.Screen();
}

// The scroll arrows and the frame lines scroll with the mouse.
TEST(Browse, ScrollsWithTheMouse) {
  std::string words;
  for (int i = 0; i < 300; ++i) words += "word" + std::to_string(i) + " ";
  ScreenSession s(OnFile("@book{long,\n  title = {" + words + "}\n}\n"));
  s.Type("N");
  const std::vector<std::string> top = TextRows(s);
  s.Click(25, 80);
  std::vector<std::string> rows = TextRows(s);
  EXPECT_TRUE(std::equal(rows.begin(), rows.end() - 1, top.begin() + 1)) << s.Screen();
  s.Click(2, 1);
  EXPECT_EQ(TextRows(s), top);
  s.Click(25, 50);
  EXPECT_NE(s.Screen().find("word299"), std::string::npos);
  s.Click(2, 10);
  EXPECT_EQ(TextRows(s), top);
}

}  // namespace
}  // namespace kiplex
