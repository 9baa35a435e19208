#include "edit/field_chooser.h"

#include "bib/fields.h"
#include "config/parameters.h"
#include "headless_fixture.h"

namespace kiplex {
namespace {

const std::string kUp = std::string("\0\x48", 2), kDown = std::string("\0\x50", 2),
                  kLeft = std::string("\0\x4B", 2), kRight = std::string("\0\x4D", 2);

class FieldChooserTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    ClearFieldsAndTypes();
  }
  void TearDown() override {
    ClearFieldsAndTypes();
    HeadlessTest::TearDown();
  }

  // Fields named in order get numbers 1, 2, ...; the type lists them signed.
  static void Declare(const std::vector<std::string>& names) {
    for (const std::string& n : names) Fields.decl[++Fields.count].name = n;
    Fields.declaredCount = Fields.count;
  }
  static int AddType(const std::string& name, std::vector<int> fields) {
    EntryType& t = EntryTypes.type[++EntryTypes.count];
    t.name = name;
    t.fields = std::move(fields);
    return EntryTypes.count;
  }

  // Runs the chooser on the scripted input; {-1} when cancelled.
  std::vector<int> Run(int type, const Entry& entry, std::vector<int> selection) {
    std::vector<std::string> own;
    if (!FieldChooser(type, entry, selection, own)) return {-1};
    EXPECT_TRUE(ScriptDone());
    return selection;
  }

  static Entry With(const std::vector<int>& fields) {
    Entry e;
    for (int f : fields) {
      const int s = e.NewSlot();
      e.slotName[s] = Fields.decl[f].name;
      e.slotValue[s] = "x";
      e.slotOf[f] = s;
    }
    return e;
  }
};

TEST_F(FieldChooserTest, ThreeGroupsWithHeadingsLinesStarsAndPreselection) {
  Declare({"author", "title", "year", "journal", "note"});
  const int article = AddType("article", {1, 2, -3});
  WhileWaiting([] {
    // One column each: required at 6, optional at 23, ignored at 40; box 3..56.
    EXPECT_EQ(Row(4, 6, 14), " Required");
    EXPECT_EQ(Row(4, 23, 31), " Optional");
    EXPECT_EQ(Row(4, 40, 47), " Ignored");
    EXPECT_EQ(CodeAt(4, 21), 0xB3);
    EXPECT_EQ(CodeAt(5, 21), 0xC5);
    EXPECT_EQ(CodeAt(5, 38), 0xC5);
    EXPECT_EQ(CodeAt(5, 4), 0xC4);
    EXPECT_EQ(CodeAt(5, 54), 0xC4);
    EXPECT_EQ(CodeAt(5, 55), 0xBA);  // the frame: 3 columns of 17 + 2
    EXPECT_EQ(CodeAt(8, 3), 0xC8);   // 2 field rows + 4
    EXPECT_NE(Row(3).find("article"), std::string::npos);
    EXPECT_EQ(Row(6, 5, 11), "*author");
    EXPECT_EQ(Row(7, 5, 10), " title");
    EXPECT_EQ(Row(6, 22, 26), " year");
    EXPECT_EQ(Row(6, 39, 46), " journal");
    EXPECT_EQ(Row(7, 39, 43), "*note");
    // title is preselected; the cursor cell is black on white.
    EXPECT_EQ(GetAttrAt(7, 7), Colour(kList2));
    EXPECT_EQ(GetAttrAt(6, 40), Colour(kList1));
    EXPECT_EQ(GetAttrAt(6, 6), 0xF0);
    EXPECT_NE(Row(3).find("[■]"), std::string::npos);
    EXPECT_NE(Row(3).find("[erase]"), std::string::npos);
    EXPECT_NE(Row(8).find("[ok]"), std::string::npos);
  });
  Type("\r");
  EXPECT_EQ(Run(article, With({1, 5}), {2}), std::vector<int>({2}));
}

TEST_F(FieldChooserTest, GroupKeysEraseAndSpaceSelectInFieldOrder) {
  Declare({"author", "title", "year", "journal", "note"});
  const int article = AddType("article", {2, 1, -5});
  Type("o");                    // optional: note
  Type("e");                    // erase everything
  Type("r");                    // required: author, title
  Type(kRight + kRight + " ");  // year (ignored) toggled on by Space
  Type(kDown + " ");            // journal below it on
  Type(" ");                    // and off again
  WhileWaiting([] { EXPECT_EQ(GetAttrAt(7, 40), 0xF0); });
  Type("\r");
  EXPECT_EQ(Run(article, Entry{}, {5}), std::vector<int>({1, 2, 3}));
}

TEST_F(FieldChooserTest, CursorWrapsBetweenColumnsAndSettlesOnNames) {
  Declare({"author", "title", "year", "journal", "note", "pages"});
  const int t = AddType("article", {1, 2, 3, -4});  // required column of 3 rows, optional of 1
  Type(kDown + kDown + kRight);  // from title... row 8 col 6 -> col 23 is blank below row 6
  WhileWaiting([] { EXPECT_EQ(GetAttrAt(6, 23), 0xF0); });
  Type(kUp);  // from row 6 to the bottom row of the previous column
  WhileWaiting([] {
    EXPECT_EQ(GetAttrAt(8, 6), 0xF0);
    EXPECT_EQ(GetAttrAt(6, 23), Colour(kList1));  // the cell left takes its neighbour's colour
  });
  Type(kLeft);  // wraps to the last column (ignored: note, pages), row 8 blank
  WhileWaiting([] { EXPECT_EQ(GetAttrAt(7, 40), 0xF0); });
  Type(kDown);  // onto a blank cell: row 6 of the next column, wrapping
  WhileWaiting([] { EXPECT_EQ(GetAttrAt(6, 6), 0xF0); });
  Type(" \r");
  EXPECT_EQ(Run(t, Entry{}, {}), std::vector<int>({1}));
}

TEST_F(FieldChooserTest, ClicksToggleNamesAndGroupsAndEndOnTheButtons) {
  Declare({"author", "title", "year", "journal"});
  const int t = AddType("article", {1, -2});
  Click(7, 42);  // "journal"
  Click(4, 26);  // the "Optional" heading selects title
  WhileWaiting([] {
    EXPECT_EQ(GetAttrAt(7, 40), 0xF0);  // the cursor is back on journal
    EXPECT_EQ(GetAttrAt(6, 23), Colour(kList2));
  });
  Click(6, 8);  // author on, then off again
  Click(6, 8);
  Click(1, 1);   // outside the box: nothing
  Click(8, 51);  // "[ok]" on the bottom frame line
  EXPECT_EQ(Run(t, Entry{}, {}), std::vector<int>({2, 4}));

  Click(6, 8);
  Click(3, 6);  // the close button
  EXPECT_EQ(Run(t, Entry{}, {3}), std::vector<int>({-1}));
  Type("\x1b");
  std::vector<int> kept = {3};
  std::vector<std::string> own;
  EXPECT_FALSE(FieldChooser(t, Entry{}, kept, own));
  EXPECT_EQ(kept, std::vector<int>({3}));
}

TEST_F(FieldChooserTest, NamesWithOtherCharactersAreSelectedOnlyByGroupsAndPreselection) {
  Declare({"author", "my_field"});
  const int t = AddType("misc", {2});
  Click(6, 7);   // "my" of my_field: no field of that name
  Click(6, 10);  // "field"
  Type("\r");
  EXPECT_EQ(Run(t, Entry{}, {}), std::vector<int>());
  Type("r\r");
  EXPECT_EQ(Run(t, Entry{}, {}), std::vector<int>({2}));
}

// With alltypes the entry's fields of undeclared names follow the ignored
// ones, starred, once each; a click anywhere on such a name selects it.
TEST_F(FieldChooserTest, AllTypesOffersTheEntrysUndeclaredFieldsByName) {
  Declare({"author", "title"});
  const int t = AddType("article", {1});
  Entry e = With({1});
  for (const char* name : {"ISBN-13", "medium", "isbn-13"}) {
    const int s = e.NewSlot();
    e.slotName[s] = name;
    e.slotValue[s] = "x";
  }
  Params.allTypes = true;
  WhileWaiting([] {
    EXPECT_EQ(Row(4, 23, 30), " Ignored");
    EXPECT_EQ(Row(6, 22, 27), " title");
    EXPECT_EQ(Row(7, 22, 29), "*isbn-13");
    EXPECT_EQ(Row(8, 22, 28), "*medium");
    EXPECT_EQ(CodeAt(9, 3), 0xC8);  // the repeated name is listed once: 3 rows
  });
  Click(7, 28);  // on "13"
  Type("\r");
  std::vector<int> selection;
  std::vector<std::string> own = {"medium"};
  EXPECT_TRUE(FieldChooser(t, e, selection, own));
  EXPECT_EQ(own, std::vector<std::string>({"isbn-13", "medium"}));
  EXPECT_TRUE(selection.empty());

  Params.allTypes = false;  // the box as without them
  WhileWaiting([] { EXPECT_EQ(CodeAt(7, 3), 0xC8); });  // 1 row
  Type("\r");
  EXPECT_TRUE(FieldChooser(t, e, selection, own));
  EXPECT_TRUE(own.empty());
  Params.allTypes = false;
}

TEST_F(FieldChooserTest, TypeWithoutListsShowsPermissibleFieldsInTwoColumns) {
  std::vector<std::string> names;
  for (int i = 1; i <= 20; ++i)
    names.push_back("f" + std::string(1, static_cast<char>('a' + i - 1)));
  Declare(names);
  const int t = AddType("misc", {});
  WhileWaiting([] {
    EXPECT_EQ(Row(4, 6, 24), " Permissible fields");
    EXPECT_EQ(Row(6, 23, 24), "fs");  // field 19 heads the second column
    EXPECT_EQ(CodeAt(5, 21), 0xC2);
    EXPECT_EQ(CodeAt(23, 21), 0xB3);
    EXPECT_EQ(CodeAt(24, 3), 0xC8);  // 18 rows + 4
  });
  Type(
      kUp +
      " \r");  // from the top of column 1 to the bottom of column 2: row 23 is blank, settles on ft
  EXPECT_EQ(Run(t, Entry{}, {}), std::vector<int>({20}));
}

}  // namespace
}  // namespace kiplex
