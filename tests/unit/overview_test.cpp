#include "lists/overview.h"

#include "lists_fixture.h"

namespace kiplex {
namespace {

class OverviewTest : public ListsTest {
 protected:
  bool fromFirst = false, shown = false;
  void SetUp() override {
    ListsTest::SetUp();
    // The columns follow the label in this order, so expected rows read label, author, year.
    Params.overviewFields[0] = FieldNumber("author");
    Params.overviewFields[1] = FieldNumber("year");
    Params.overviewCount = 2;
  }
  void Open() { OverviewPages(store, e, p, fromFirst, shown); }
  // Row r of the page: the 76 text columns.
  static std::string Line(int r) { return Text(3 + r, 3, 76); }
  // Pads by screen columns, not bytes, because "É" takes two bytes but one column. The text must
  // not be wider than 76 columns, or the count would turn negative.
  static std::string Padded(std::string s) { return s.append(76 - TextWidth(s), ' '); }
};

TEST_F(OverviewTest, CellsInAlignedColumns) {
  UseText(
      "@article{k1, author = {  Short  }, year = 1990}\n"
      "@article{longerkey, author = {A Much Longer Name}}\n"
      "@article{k3, year = 2001, author = {Émile}}\n\n");
  ASSERT_TRUE(Next());
  Then([&] {
    EXPECT_EQ(Text(3, 2, 3), "╔══");
    EXPECT_NE(TopLine().find("Overview"), std::string::npos);
    ExpectTitle("(1 to 3)");
    // Each column is as wide as its longest value plus one blank: "longerkey" puts the authors at
    // offset 10, and the 18 columns of "A Much Longer Name" put the years at offset 29.
    EXPECT_EQ(Line(1), Padded("k1        Short              1990"));
    EXPECT_EQ(Line(2), Padded("longerkey A Much Longer Name"));
    EXPECT_EQ(Line(3), Padded("k3        Émile              2001"));
    EXPECT_EQ(Line(4), std::string(76, ' '));
    EXPECT_EQ(GetAttrAt(4, 3), Colour(kList2));  // the cursor on row 1
    EXPECT_EQ(GetAttrAt(4, 78), Colour(kList2));
    EXPECT_EQ(GetAttrAt(5, 3), Colour(kList1));
    EXPECT_EQ(Text(24, 2, 1), "╚");  // 22 rows
  });
  Keys("\x1b");
  Open();
  EXPECT_TRUE(shown);
  EXPECT_EQ(e.label, "k1");
  EXPECT_EQ(WindowDepth(), 1);
  EXPECT_EQ(WorkingNormal, 0x07);
}

// Each column is cut to its share of the line, so that the year after a
// long title still shows.
TEST_F(OverviewTest, LongValuesAreCutToTheirShareSoEveryColumnShows) {
  const std::string title(120, 't');
  Params.overviewFields[0] = FieldNumber("title");
  Params.overviewFields[1] = FieldNumber("year");
  UseText("@article{a, title = {" + title +
          "}, year = 1999}\n"
          "@article{b, title = {" +
          std::string(70, 'u') + "}, year = 2000}\n\n");
  ASSERT_TRUE(Next());
  Then([&] {
    EXPECT_EQ(Line(1), "a " + std::string(69, 't') + " 1999");
    EXPECT_EQ(Line(2), "b " + std::string(69, 'u') + " 2000");
    EXPECT_EQ(Text(4, 79, 1), "║");  // the line stops at the frame
  });
  Keys("\x1b");
  Open();
}

// A long author list leaves the year and the title their room: the short
// cells keep their widths and the author takes what is left.
TEST_F(OverviewTest, ALongAuthorListLeavesYearAndTitleInView) {
  Params.overviewFields[2] = FieldNumber("title");
  Params.overviewCount = 3;
  const std::string title(30, 't');
  UseText("@article{k, author = {" + std::string(200, 'a') + "}, year = 1999, title = {" +
          title + "}}\n\n");
  ASSERT_TRUE(Next());
  Then([&] { EXPECT_EQ(Line(1), "k " + std::string(38, 'a') + " 1999 " + title); });
  Keys("\x1b");
  Open();
}

TEST_F(OverviewTest, PagesOfTwentyAndTheCursorWraps) {
  UseText(Articles(45));
  ASSERT_TRUE(Next());
  Keys(kPgUp);  // no previous page
  Then([&] { ExpectTitle("(1 to 20)"); });
  Keys(kPgDn);
  Then([&] {
    ExpectTitle("(21 to 40)");
    EXPECT_EQ(Line(1).substr(0, 4), "e21 ");
  });
  Keys(kPgDn);
  Then([&] {
    ExpectTitle("(41 to 45)");
    EXPECT_EQ(TopLine().find("(21 to 40)"), std::string::npos);
    EXPECT_EQ(Line(5).substr(0, 4), "e45 ");
    EXPECT_EQ(Line(6), std::string(76, ' '));
  });
  Keys(kPgDn);  // no next page
  Keys(kUp);    // from row 1 to the last row, 5
  Then([&] {
    // Row r of the list stands on screen row 3 + r, so row 5 is screen row 8.
    EXPECT_EQ(GetAttrAt(8, 3), Colour(kList2));
    EXPECT_EQ(GetAttrAt(4, 3), Colour(kList1));
  });
  Keys(kDown + kDown);  // round to row 1, then row 2
  Keys("\r");
  Open();
  EXPECT_EQ(e.label, "e42");
  EXPECT_EQ(e.matchNumber, 42);
  EXPECT_EQ(e.Value(FieldNumber("author")), "Author 42");
}

TEST_F(OverviewTest, StartsAtTheCurrentEntryOrTheFirst) {
  UseText(Articles(60));
  ASSERT_TRUE(GotoNumber(30));
  // The page starts at the current entry, not at a multiple of 20. Going back from 30 gives 10,
  // and going back again would pass the start, so the page is held at 1.
  Then([&] { ExpectTitle("(30 to 49)"); });
  Keys(kPgUp);
  Then([&] { ExpectTitle("(10 to 29)"); });
  Keys(kPgUp);
  Then([&] { ExpectTitle("(1 to 20)"); });
  Keys("\x1b");
  Open();
  EXPECT_EQ(e.label, "e30");

  // The flag acts once: Open starts the list at entry 1 and clears it. Escape still returns to
  // entry 30.
  fromFirst = true;
  Then([&] { ExpectTitle("(1 to 20)"); });
  Keys("\x1b");
  Open();
  EXPECT_FALSE(fromFirst);
  EXPECT_EQ(e.label, "e30");
  EXPECT_EQ(e.Value(FieldNumber("author")), "Author 30");
}

// A range title shorter than the one before it leaves nothing of the older
// one on the frame line.
TEST_F(OverviewTest, AShorterRangeTitleErasesALongerOne) {
  UseText(Articles(10030));
  ASSERT_TRUE(GotoNumber(10001));
  // The title is aligned to the right, so the 15-character range starts one column after the
  // 16-character one. The column that held the older bracket must be drawn as frame again.
  Then([&] { EXPECT_EQ(Text(3, 60, 20), "══(10001 to 10020)═╗"); });
  Keys(kPgUp);
  Then([&] { EXPECT_EQ(Text(3, 60, 20), "═══(9981 to 10000)═╗"); });
  Keys("\x1b");
  Open();
  EXPECT_EQ(e.label, "e10001");
}

TEST_F(OverviewTest, MouseChoosesRowsAndPages) {
  UseText(Articles(25));
  ASSERT_TRUE(Next());
  MouseInUse = true;
  Then([&] {
    EXPECT_EQ(Text(3, 4, 3), "[■]");
    // A button is drawn just when there is a page in its direction. [PgDn] starts at column 4 and
    // [PgUp] at column 11, each leaving frame characters in the other's place.
    EXPECT_EQ(Text(24, 4, 13), "[PgDn]═══════");
  });
  Click(24, 6);  // [PgDn]
  Then([&] {
    ExpectTitle("(21 to 25)");
    EXPECT_EQ(Text(24, 4, 13), "═══════[PgUp]");
  });
  // Screen row 10 would be list row 7, but this page has five rows. Screen row 6 is row 3, hence
  // entry 21 + 2 = 23.
  Click(10, 40);  // below the listed rows: nothing
  Click(6, 50);   // row 3
  Open();
  EXPECT_EQ(e.label, "e23");

  Click(3, 5);  // the close button
  const int pointer = MouseShowCounter();
  Open();
  EXPECT_EQ(e.label, "e23");
  EXPECT_TRUE(shown);
  EXPECT_EQ(MouseShowCounter(), pointer);  // shown and hidden as often
}

TEST_F(OverviewTest, EmptyDatabaseLeavesTheColoursAlone) {
  UseText("");
  WorkingNormal = 0x1F;
  Open();
  EXPECT_FALSE(shown);
  EXPECT_EQ(WorkingNormal, 0x1F);
  EXPECT_EQ(WindowDepth(), 1);
  WorkingNormal = 0x07;
}

TEST_F(OverviewTest, LinkedFilesBackingOutKeepsTheFile) {
  Use({WriteFile("a.bib", Articles(15, "a")), WriteFile("b.bib", Articles(15, "b"))});
  // Each file holds 15 entries, so number 25 is the tenth of b.bib. The page from 5 to 24 reaches
  // back into a.bib, and backing out must bring the second file back along with the entry.
  ASSERT_TRUE(GotoNumber(25));
  Keys(kPgUp + "\x1b");  // entries 5 to 24, then back out
  Open();
  EXPECT_EQ(e.label, "b10");
  EXPECT_EQ(store.files.current, 2);
  EXPECT_EQ(e.Value(FieldNumber("author")), "Author 10");

  Keys(kPgUp + kDown + "\r");  // entry 6: a6
  Open();
  EXPECT_EQ(e.label, "a6");
  EXPECT_EQ(store.files.current, 1);
  Keys(kPgDn + kUp + "\r");  // from a6: page 26 to 30 after 6 to 25, last row
  Open();
  EXPECT_EQ(e.label, "b15");
  EXPECT_EQ(e.matchNumber, 30);
  EXPECT_EQ(store.files.current, 2);
}

}  // namespace
}  // namespace kiplex
