/*
 * Checks how a reader moves through the entries of one BibTeX file or several linked ones: step by
 * step, by number, by label, and under a pattern that skips entries. Each test writes small files,
 * opens them and calls the fixture's moves, which leave the entry they reach in `e`. Two counters
 * are compared throughout: `entryNumber` counts entries across the linked files, `matchNumber`
 * only those that fit the pattern. Position and pattern carry over from one move to the next, so
 * the order of the calls matters.
 */
#include "store_fixture.h"

namespace kiplex {
namespace {

class NavigationTest : public StoreTest {
 protected:
  // Builds `count` entries labelled prefix1, prefix2 and so on. Years start one above `yearFrom`:
  // 1980 gives 1981 for the first entry.
  std::string Entries(const std::string& prefix, int count, int yearFrom) {
    std::string text = "% " + prefix + "\n";
    for (int i = 1; i <= count; ++i)
      text += "@article{" + prefix + std::to_string(i) + ",\n  author = {Author " + prefix +
              std::to_string(i) + "},\n  year = " + std::to_string(yearFrom + i) + "\n}\n\n";
    return text;
  }
  // Links two files: a1 to a3 with the years 1981 to 1983 in slot 1, then b1 and b2 with 1991 and
  // 1992 in slot 2. Together they are entries 1 to 5.
  void UseLinked() {
    Use({WriteFile("a.bib", Entries("a", 3, 1980)), WriteFile("b.bib", Entries("b", 2, 1990))});
  }
  // `number` is the match number, which equals the entry number only while no pattern is on;
  // `slot` tells which linked file is current.
  void ExpectAt(const std::string& label, int32_t number, int slot) {
    EXPECT_EQ(e.label, label);
    EXPECT_EQ(e.matchNumber, number);
    EXPECT_EQ(store.files.current, slot);
  }
};

TEST_F(NavigationTest, LinkedFilesReadAsOne) {
  UseLinked();
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(Next());
  ExpectAt("a3", 3, 1);
  ASSERT_TRUE(Next());
  ExpectAt("b1", 4, 2);
  EXPECT_EQ(e.entryNumber, 4);
  EXPECT_EQ(e.Value(FieldNumber("author")), "Author b1");
  // The base is the number of entries in the files before this one: 3 + 1 makes b1 the fourth.
  EXPECT_EQ(store.files.slot[2].entryBase, 3);
  EXPECT_EQ(store.files.linkPosition, 2);
  // Stepping back from the first entry of a file has to reopen the file before it at its last
  // entry.
  Back();
  ExpectAt("a3", 3, 1);
  EXPECT_EQ(e.Value(FieldNumber("author")), "Author a3");
  ASSERT_TRUE(Next());
  ASSERT_TRUE(Next());
  ExpectAt("b2", 5, 2);
  ASSERT_TRUE(Next());
  ExpectAt("a1", 1, 1);  // wrapped around to the first linked file
}

TEST_F(NavigationTest, GotoByNumberAcrossLinkedFiles) {
  UseLinked();
  ASSERT_TRUE(GotoNumber(5));
  ExpectAt("b2", 5, 2);
  ASSERT_TRUE(GotoNumber(4));
  ExpectAt("b1", 4, 2);  // stays in the second file
  ASSERT_TRUE(GotoNumber(2));
  ExpectAt("a2", 2, 1);
  ASSERT_TRUE(GotoNumber(5));
  ASSERT_TRUE(GotoNumber(1));
  ExpectAt("a1", 1, 1);
  EXPECT_EQ(store.files.linkPosition, 1);
  // The return value is left unchecked, since there are only five entries; what counts is that the
  // move ends at a1.
  GotoNumber(9);  // past the last entry: the advance wraps around
  EXPECT_NE(e.matchNumber, 9);
  EXPECT_EQ(e.label, "a1");
}

TEST_F(NavigationTest, LabelSearchPlainAndExact) {
  UseText(
      "@article{smith90, title = {A}}\n@book{Smith90b, title = {B}}\n"
      "@article{jones, title = {C}}\n\n");
  // Case is ignored, and the search starts behind the current entry. That is why the same text
  // finds the next entry on the second call.
  EXPECT_TRUE(GotoLabel("SMITH90"));
  EXPECT_EQ(e.label, "smith90");
  EXPECT_TRUE(GotoLabel("smith90"));
  EXPECT_EQ(e.label, "Smith90b");  // the next header holding the text
  // The search starts behind "Smith90b" and wraps around. Angle brackets demand the whole key, so
  // "smith90" is the one that fits.
  EXPECT_TRUE(GotoLabel("<SMITH90>"));
  EXPECT_EQ(e.label, "smith90");  // only the key that equals it
  EXPECT_TRUE(GotoLabel("<smith90b>"));
  EXPECT_EQ(e.label, "Smith90b");
  EXPECT_TRUE(GotoLabel("art"));  // part of the type: the plain search looks at the whole header
  EXPECT_EQ(e.label, "jones");
  // Without the brackets this text would be found in two headers.
  EXPECT_FALSE(GotoLabel("<smith>"));
  EXPECT_FALSE(GotoLabel("nowhere"));
}

TEST_F(NavigationTest, LabelSearchUnderPatternEnds) {
  UseText(
      "@article{a, author = {Knuth}}\n@article{b, author = {Other}}\n"
      "@article{c, author = {Knuth}}\n\n");
  SetPattern(FieldNumber("author"), "knuth");
  ASSERT_TRUE(Next());
  EXPECT_FALSE(GotoLabel("<b>"));  // b does not fit the pattern: the search must end
  EXPECT_TRUE(GotoLabel("<c>"));
  // c is the third entry of the file but the second that fits the pattern.
  EXPECT_EQ(e.matchNumber, 2);
}

TEST_F(NavigationTest, PatternSkipsAndRestorePositionReturns) {
  UseLinked();
  // The range takes in both its ends: a2 (1982), a3 (1983) and b1 (1991) fit. So b1 is match 3 but
  // entry 4.
  SetPattern(FieldNumber("year"), "1982-1991");
  ASSERT_TRUE(Next());
  ExpectAt("a2", 1, 1);
  ASSERT_TRUE(Next());
  ASSERT_TRUE(Next());
  ExpectAt("b1", 3, 2);
  EXPECT_EQ(e.entryNumber, 4);
  // Both numbers are saved, because the scan below overwrites `e`.
  const int32_t match = e.matchNumber, entry = e.entryNumber;
  // A scan over the whole database, as the dump or a rebuild makes.
  Rewind(store, e);
  bool ok = true;
  std::string line;
  while (ok && e.matchNumber < 3) AdvanceToMatch(store, ok, line, p, e);
  // Goes through the remaining entries with the pattern off for each step. From entry 4 it reaches
  // 5 and then wraps to 1; a number that does not grow ends the loop.
  while (ok) {
    const int32_t before = e.entryNumber;
    p.on = false;
    AdvanceToMatch(store, ok, line, p, e);
    p.on = true;
    if (e.entryNumber <= before) break;
  }
  RestorePosition(store, e, p, match, entry);
  ExpectAt("b1", 3, 2);
  EXPECT_EQ(e.entryNumber, 4);
  EXPECT_EQ(e.Value(FieldNumber("year")), "1991");
  EXPECT_TRUE(p.on);
  // Stepping back shows that the restored position also works as a starting point, here across the
  // file boundary.
  Back();
  ExpectAt("a3", 2, 1);
}

TEST_F(NavigationTest, MatchUnderPatternIsReadAgainWhole) {
  // Entries are first read for the pattern's fields only; a match is then
  // read again from its header, here from behind the read buffer.
  std::string lines, one(700 * 1024, 'x');
  for (int i = 0; i < 8000; ++i) lines += "line " + std::to_string(i) + "\n";
  lines.pop_back();
  UseText("@article{a,\n  abstract = {" + one +
          "},\n  author = {Other}\n}\n"
          "@article{b,\n  abstract = {" +
          lines + "},\n  note = {" + one +
          "},\n  author = {Knuth}\n}\n"
          "@article{c, author = {Knuth}, note = {n}}\n\n");
  SetPattern(FieldNumber("author"), "knuth");
  // The expected value has blanks where the file has line breaks.
  std::string joined = lines;
  for (char& c : joined)
    if (c == '\n') c = ' ';
  // The second round starts from c, so the same match is also reached by going backwards.
  for (int round = 0; round < 2; ++round) {
    // The number counts matches: b is match 1 although it is entry 2.
    ASSERT_TRUE(GotoNumber(1));
    EXPECT_EQ(e.label, "b");
    EXPECT_EQ(e.entryNumber, 2);
    EXPECT_EQ(e.headerLine, 5);
    EXPECT_EQ(e.Value(FieldNumber("abstract")), joined);
    EXPECT_EQ(e.Value(FieldNumber("note")), one);
    EXPECT_EQ(e.Value(FieldNumber("author")), "Knuth");
    ASSERT_TRUE(Next());
    EXPECT_EQ(e.label, "c");
    EXPECT_EQ(e.matchNumber, 2);
    EXPECT_EQ(e.headerLine, 8009);
    EXPECT_EQ(e.Value(FieldNumber("note")), "n");
  }
}

TEST_F(NavigationTest, MatchNumberIsEntryNumberWithPatternOff) {
  UseLinked();
  auto check = [&] { EXPECT_EQ(e.matchNumber, e.entryNumber) << e.label; };
  // Seven steps over five entries go past the end and around to a2, so the numbers are also
  // compared after wrapping.
  for (int i = 0; i < 7; ++i) {
    ASSERT_TRUE(Next());
    check();
  }
  Back();
  check();
  GotoNumber(5);
  check();
  GotoNumber(1);
  check();
  GotoLabel("<b1>");
  check();
  GotoLabel("a2");
  check();
}

TEST_F(NavigationTest, EntryBehindAnotherOnItsLineHasOneNumberHoweverReached) {
  // Goto Number passes entries without reading their fields; the entry that
  // begins where another ends must still be counted as when Next reads them.
  const std::string texts[] = {
      "@article{one, title = {First}} @book{two, title = {Second}}\n"
      "@misc{three, note = {x}}\n@misc{four, note = {y}}\n\n",
      "@article{one,\n  title = {First},\n  year = {2015}}@book{two,\n  title = {Second}\n}\n"
      "@misc{three, note = {mail a@b.org}}\n@misc{four, note = {y}}\n\n",
      "@article{one, author = {a@b.org},\n  title = {@First}}\n% c@d\n"
      "@book{two, title = {Second}} @misc{three, note = {x}}\n@misc{four, note = {y}}\n\n",
  };
  const char* labels[] = {"one", "two", "three", "four"};
  // The texts also hold an @ inside field values and behind a %, neither of which may be counted
  // as an entry.
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    UseText(text);
    // Indexed by entry number, so element 0 stays unused.
    int32_t lineOf[5], atOf[5];
    for (int n = 1; n <= 4; ++n) {
      ASSERT_TRUE(Next());
      EXPECT_EQ(e.label, labels[n - 1]);
      EXPECT_EQ(e.entryNumber, n);
      // Where Next finds each header is the reference that GotoNumber is compared with below.
      lineOf[n] = e.headerLine;
      atOf[n] = e.headerAt;
    }
    // Each jump starts from a rewound store, so it cannot profit from the one before. The last
    // goes to 4, where the steps back begin.
    for (int n : {3, 4, 2, 1, 4}) {
      Rewind(store, e);
      ASSERT_TRUE(GotoNumber(n));
      EXPECT_EQ(e.label, labels[n - 1]) << "goto " << n;
      EXPECT_EQ(e.headerLine, lineOf[n]) << "goto " << n;
      EXPECT_EQ(e.headerAt, atOf[n]) << "goto " << n;
    }
    Back();
    EXPECT_EQ(e.label, "three");
    Back();
    EXPECT_EQ(e.label, "two");
    EXPECT_EQ(e.Value(FieldNumber("title")), "Second");
    Rewind(store, e);
    // A label search has to count the entry that shares a line as well, or three would come out as
    // 2.
    ASSERT_TRUE(GotoLabel("<three>"));
    EXPECT_EQ(e.matchNumber, 3);
  }
}

TEST_F(NavigationTest, EmptyFileHasNoEntry) {
  // Neither the comment nor the @string definition counts as an entry, so both numbers stay at 0.
  UseText("% nothing here\n@string{x = {y}}\n\n");
  EXPECT_FALSE(Next());
  EXPECT_EQ(e.matchNumber, 0);
  EXPECT_EQ(e.entryNumber, 0);
}

}  // namespace
}  // namespace kiplex
