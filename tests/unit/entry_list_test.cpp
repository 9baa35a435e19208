/*
 * Drives the list of entries with scripted keys and checks what it shows and which entry is
 * current when it closes. Each test loads a file, may move to an entry, queues keys and screen
 * checks, and then calls Open, which plays them. Afterwards chosen and shown tell how the list
 * ended, and e and store must agree on entry, counters and file. The cases cover page limits,
 * entries sharing a line, patterns and linked files, and several navigate onwards to show that the
 * position is a working one.
 */
#include "lists/entry_list.h"

#include "lists_fixture.h"

namespace kiplex {
namespace {

class EntryListTest : public ListsTest {
 protected:
  bool chosen = false, shown = false;
  void Open() { EntryList(store, e, p, chosen, shown); }
  // The label written for item i of a 5 x 15 page.
  static std::string Item(int i, int len) {
    // Items run along the rows, five to a row and 15 columns apart, starting at row 4, column 4.
    // Item 37 is thus at row 4 + 36 / 5 = 11 and column 4 + 36 % 5 * 15 = 19.
    return Text(4 + (i - 1) / 5, 4 + (i - 1) % 5 * 15, len);
  }
};

TEST_F(EntryListTest, StickyListStartsAtTheCurrentEntryAndPagesBack) {
  UseText(Articles(200));
  Params.stickyList = true;
  ASSERT_TRUE(GotoNumber(57));
  Then([&] {
    ExpectTitle("(57 to 156)");
    EXPECT_EQ(Item(1, 4), "e57 ");
    EXPECT_EQ(Item(100, 5), "e156 ");
  });
  Keys(kPgUp);
  Then([&] {
    // A full page back from 57 would start before entry 1, so the page starts at 1. Page down then
    // goes on from the page shown, to 101, and not back to 57.
    ExpectTitle("(1 to 100)");
    EXPECT_EQ(Item(1, 3), "e1 ");
    EXPECT_EQ(Item(100, 5), "e100 ");
  });
  Keys(kPgDn);
  Then([&] { ExpectTitle("(101 to 200)"); });
  Keys("\x1b");
  Open();
  EXPECT_TRUE(shown);
  EXPECT_FALSE(chosen);
  EXPECT_EQ(e.label, "e57");
  EXPECT_EQ(e.matchNumber, 57);
  EXPECT_EQ(e.Value(FieldNumber("author")), "Author 57");
  // The list has closed its own window again.
  EXPECT_EQ(WindowDepth(), 1);
}

TEST_F(EntryListTest, WithoutStickyListTheFirstPageStartsAtEntryOne) {
  UseText(Articles(120));
  ASSERT_TRUE(GotoNumber(57));
  Then([&] { ExpectTitle("(1 to 100)"); });
  Keys("\x1b");
  Open();
  EXPECT_EQ(e.label, "e57");
}

TEST_F(EntryListTest, ExactlyOneHundredEntriesAreOnePage) {
  UseText(Articles(100));
  ASSERT_TRUE(Next());
  // The hundredth entry fills the page exactly, so this guards against offering an empty second
  // page.
  Keys(kPgDn);  // no next page: nothing happens
  Then([&] { ExpectTitle("(1 to 100)"); });
  Keys(kEnd + "\r");
  Open();
  EXPECT_TRUE(chosen);
  EXPECT_EQ(e.label, "e100");
  EXPECT_EQ(e.matchNumber, 100);
}

TEST_F(EntryListTest, OneHundredAndOneEntriesGiveASecondPageOfOne) {
  UseText(Articles(101));
  ASSERT_TRUE(Next());
  Keys(kPgDn);
  Then([&] {
    ExpectTitle("(101)");
    EXPECT_EQ(Item(1, 5), "e101 ");
    EXPECT_EQ(Text(6, 1, 3), "   ");  // one item row in a box of three rows
    // With a single item in row 4 the bottom frame is in row 5, and row 6 is outside the box.
    EXPECT_EQ(Text(5, 2, 2), "╚═");
  });
  Keys("\r");
  Open();
  EXPECT_TRUE(chosen);
  EXPECT_EQ(e.label, "e101");
  EXPECT_EQ(e.matchNumber, 101);
  EXPECT_EQ(e.entryNumber, 101);
  EXPECT_EQ(e.headerLine, 5 * 101 - 3);
  EXPECT_EQ(e.Value(FieldNumber("year")), "2001");
}

TEST_F(EntryListTest, ChoosingGoesStraightToTheRecordedEntry) {
  UseText(Articles(60));
  ASSERT_TRUE(GotoNumber(3));
  // Seven rows down are 35 items and one step right makes 36, counted from item 1.
  Keys(kDown + kDown + kDown + kDown + kDown + kDown + kDown + kRight + "\r");  // item 37
  Open();
  EXPECT_TRUE(chosen);
  EXPECT_EQ(e.label, "e37");
  EXPECT_EQ(e.matchNumber, 37);
  EXPECT_EQ(e.headerLine, 5 * 37 - 3);
  EXPECT_EQ(e.Value(FieldNumber("author")), "Author 37");
  // Navigation goes on from there.
  ASSERT_TRUE(Next());
  EXPECT_EQ(e.label, "e38");
  Back();
  Back();
  EXPECT_EQ(e.label, "e36");
}

// Entries that share their header line (with an "@" in a value before
// them): the one chosen is reached, not the first entry on that line, and
// navigation goes on after it.
TEST_F(EntryListTest, ChoosingAnEntryThatSharesItsLineWithAnother) {
  UseText(
      "@book{a, title = {A@x}} @book{b, title = {B}} @book{c, title = {C}}\n"
      "@book{d, title = {D}}\n% end\n");
  struct Case {
    int item;
    // The items are taken out of order so that the choice goes both forwards and backwards in the
    // file. The last row also expects the move after d to come round to a.
    std::string label, title, next;
  } cases[] = {{2, "b", "B", "c"}, {3, "c", "C", "d"}, {1, "a", "A@x", "b"}, {4, "d", "D", "a"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string keys;
    // The bar starts on item 1 whichever entry is current, so item n takes n - 1 steps.
    for (int i = 1; i < c.item; ++i) keys += kRight;
    Keys(keys + "\r");
    Open();
    EXPECT_TRUE(chosen);
    EXPECT_EQ(e.label, c.label);
    EXPECT_EQ(e.matchNumber, c.item);
    EXPECT_EQ(e.entryNumber, c.item);
    EXPECT_EQ(e.Value(FieldNumber("title")), c.title);
    ASSERT_TRUE(Next());
    EXPECT_EQ(e.label, c.next);
  }
}

TEST_F(EntryListTest, UnderAPatternOnlyMatchingEntriesAreListed) {
  UseText(Articles(30));
  SetPattern(FieldNumber("author"), "Author 2");  // 2 and 20..29
  ASSERT_TRUE(Next());
  ASSERT_EQ(e.label, "e2");
  Then([&] {
    ExpectTitle("(1 to 11)");
    EXPECT_EQ(Item(2, 4), "e20 ");
    EXPECT_EQ(Item(11, 4), "e29 ");
  });
  Keys(kRight + kRight + "\r");
  Open();
  EXPECT_TRUE(chosen);
  EXPECT_EQ(e.label, "e21");
  // The two counters differ under a pattern: e21 is the third match, after e2 and e20, but the
  // 21st entry of the file.
  EXPECT_EQ(e.matchNumber, 3);
  EXPECT_EQ(e.entryNumber, 21);
  ASSERT_TRUE(Next());
  EXPECT_EQ(e.label, "e22");
  EXPECT_EQ(e.matchNumber, 4);
}

TEST_F(EntryListTest, BackingOutRereadsAnEntryTheScanEndedOn) {
  // The scan comes round to entry 1, reading only its header; backing out
  // must give it back with its fields.
  UseText(Articles(1));
  ASSERT_TRUE(Next());
  Keys("\x1b");
  Open();
  EXPECT_FALSE(chosen);
  EXPECT_EQ(e.label, "e1");
  EXPECT_EQ(e.Value(FieldNumber("author")), "Author 1");
}

TEST_F(EntryListTest, EmptyDatabaseShowsNothing) {
  UseText("% nothing here\n");
  Open();
  EXPECT_FALSE(shown);
  EXPECT_FALSE(chosen);
  EXPECT_EQ(e.matchNumber, 0);
  // With no entries the list returns without leaving a window open, and no keys are scripted
  // because it must not wait for one.
  EXPECT_EQ(WindowDepth(), 1);
}

TEST_F(EntryListTest, LinkedFilesAreOneListAndBackingOutKeepsTheFile) {
  Use({WriteFile("a.bib", Articles(3, "a")), WriteFile("b.bib", Articles(2, "b"))});
  // Numbers run on across linked files: after the three entries of the first file, number 4 is b1
  // in the second.
  ASSERT_TRUE(GotoNumber(4));
  ASSERT_EQ(store.files.current, 2);
  Then([&] {
    ExpectTitle("(1 to 5)");
    EXPECT_EQ(Item(4, 3), "b1 ");
  });
  Keys("\x1b");
  Open();
  EXPECT_FALSE(chosen);
  EXPECT_EQ(e.label, "b1");
  EXPECT_EQ(e.matchNumber, 4);
  EXPECT_EQ(store.files.current, 2);
  EXPECT_EQ(store.files.linkPosition, 2);
  EXPECT_EQ(e.Value(FieldNumber("author")), "Author 1");

  Keys(kRight + "\r");  // from b1 (in file 2) to a2
  Open();
  EXPECT_EQ(e.label, "a2");
  EXPECT_EQ(store.files.current, 1);

  Keys(kEnd + "\r");  // from a2 to b2
  Open();
  EXPECT_TRUE(chosen);
  EXPECT_EQ(e.label, "b2");
  EXPECT_EQ(e.matchNumber, 5);
  EXPECT_EQ(e.entryNumber, 5);
  // Line numbers, unlike entry numbers, start anew in each file: b2 is the second entry of its own
  // file, so 5 * 2 - 3 = 7.
  EXPECT_EQ(e.headerLine, 7);
  EXPECT_EQ(store.files.current, 2);
  EXPECT_EQ(store.files.currentName, store.files.slot[2].name);
  Back();
  EXPECT_EQ(e.label, "b1");
  Back();
  EXPECT_EQ(e.label, "a3");
  EXPECT_EQ(store.files.current, 1);
}

TEST_F(EntryListTest, PagingBackAcrossLinkedFiles) {
  Use({WriteFile("a.bib", Articles(60, "a")), WriteFile("b.bib", Articles(60, "b"))});
  Params.stickyList = true;
  // Number 70 is b10, behind the 60 entries of the first file. Paging back has to return to that
  // file, and the page then holds entries of both, with b1 as item 61.
  ASSERT_TRUE(GotoNumber(70));
  ASSERT_EQ(e.label, "b10");
  Then([&] { ExpectTitle("(70 to 120)"); });
  Keys(kPgUp);
  Then([&] {
    ExpectTitle("(1 to 100)");
    EXPECT_EQ(Item(61, 3), "b1 ");
  });
  Keys("\r");
  Open();
  EXPECT_EQ(e.label, "a1");
  EXPECT_EQ(store.files.current, 1);
}

}  // namespace
}  // namespace kiplex
