#include "edit/entry_editor.h"

#include "bib/fields.h"
#include "config/parameters.h"
#include "core/menus.h"
#include "headless_fixture.h"

namespace kiplex {
namespace {

// Fields: author 1, title 2 (cap), year 3, note 4. Types: article {author,
// title, <year, note>} with all four as its edit fields; misc with none.
class EntryEditorTest : public HeadlessTest {
 protected:
  Entry clipboard;
  Menus menus;
  StringMacroTable macros;

  void SetUp() override {
    HeadlessTest::SetUp();
    ClearFieldsAndTypes();
    for (const char* n : {"author", "title", "year", "note"}) Fields.decl[++Fields.count].name = n;
    Fields.decl[2].cap = true;
    Fields.declaredCount = Fields.count;
    EntryTypes.type[1] = EntryType{"article", {1, 2, -3, -4}, {1, 2, 3, 4}};
    EntryTypes.type[2] = EntryType{"misc", {}, {}};
    EntryTypes.count = 2;
    FillMenuTables(menus);
    Params.autoCapitalize = true;
  }
  void TearDown() override {
    ClearFieldsAndTypes();
    HeadlessTest::TearDown();
  }

  static void Set(Entry& e, int field, const std::string& value) {
    if (!e.Has(field)) {
      e.slotOf[field] = e.NewSlot();
      e.slotName[e.slotOf[field]] = Fields.decl[field].name;
    }
    e.slotValue[e.slotOf[field]] = value;
  }
  // An article in its file: entry 3, header on line 20.
  static Entry Article() {
    Entry e;
    e.matchNumber = e.entryNumber = 3;
    e.headerLine = 20;
    e.label = "a";
    e.type = "article";
    Set(e, 1, "A");
    Set(e, 2, "T");
    return e;
  }

  bool Run(Entry& e) {
    int scroll = 0;
    const bool changed = EntryEditor(e, false, scroll, false,
                                     {menus.editorMenu, clipboard, registers, macros, false});
    EXPECT_TRUE(ScriptDone());
    return changed;
  }
  static std::string Screen() {
    std::string all;
    for (int r = 1; r <= kScreenRows; ++r) all += Row(r) + "\n";
    return all;
  }
  void ExpectShown(const std::string& text) {
    WhileWaiting([text] { EXPECT_NE(Screen().find(text), std::string::npos) << text; });
  }
};

TEST_F(EntryEditorTest, LeavingACapitalisedFieldUnchangedCountsAsAChange) {
  Entry e = Article();
  Type("D\r\r\r\rQ");  // Default: author, title, year, note, each left with Enter
  ExpectShown(" Save a? ");
  Type("N");
  EXPECT_FALSE(Run(e));
  EXPECT_EQ(e.Value(2), "T");

  Params.autoCapitalize = false;
  Type("D\r\r\r\rQ");  // year and note were empty and stay absent: still a change
  ExpectShown(" Save a? ");
  Type("Y");
  EXPECT_TRUE(Run(e));
}

TEST_F(EntryEditorTest, AnEmptiedFieldGoesAndTheSlotsFollowTheFieldTable) {
  Entry e = Article();
  Set(e, 4, "N");  // slots: author, title, note
  e.slotOf[4] = 3;
  Type("D\r\x1b\r\rlate\rS");  // title emptied, year absent, note "Nlate"
  EXPECT_TRUE(Run(e));
  EXPECT_EQ(e.slotCount, 2);
  EXPECT_EQ(e.slotOf[1], 1);
  EXPECT_EQ(e.slotOf[2], 0);
  EXPECT_EQ(e.slotOf[4], 2);
  EXPECT_EQ(e.slotValue[2], "lateN");
  EXPECT_EQ(e.headerLine, 20);
}

TEST_F(EntryEditorTest, ShortValuesLoseOuterBlanksAndLongOnesAreKeptWhole) {
  const std::string xs(250, 'x');
  const std::string end = std::string(1, '\0') + "\x4F";
  for (int blanks : {5, 6}) {
    Entry e = Article();
    Set(e, 4, xs);
    Type("D\r\r\r" + end + std::string(blanks, ' ') + "\rS");
    Run(e);
    // 255 characters are a short value; 256 a long one, blanks and all.
    EXPECT_EQ(e.Value(4), blanks == 5 ? xs : xs + std::string(6, ' '));
  }
}

TEST_F(EntryEditorTest, ClearThenQuitAsksNothingAndClearThenSaveHandsBackTheClearedCopy) {
  Entry e = Article();
  Type("C");
  ExpectShown(" Clear a? ");
  Type("YQ");
  EXPECT_FALSE(Run(e));
  EXPECT_EQ(e.Value(1), "A");

  Type("CYS");
  EXPECT_FALSE(Run(e));
  EXPECT_EQ(e.slotCount, 0);
  EXPECT_EQ(e.label, "a");
  EXPECT_EQ(e.type, "article");
  EXPECT_EQ(e.headerLine, 20);
  EXPECT_EQ(e.entryNumber, 3);
}

TEST_F(EntryEditorTest, PasteThenSaveKeepsThePlaceAndCopyFillsTheClipboard) {
  Entry e = Article();
  Type("P");
  ExpectShown(" Clipboard is empty! ");
  Type("\rOQ");
  EXPECT_FALSE(Run(e));
  EXPECT_EQ(clipboard.label, "a");

  clipboard.label = "b";
  clipboard.headerLine = 99;
  clipboard.entryNumber = clipboard.matchNumber = 7;
  Set(clipboard, 3, "1999");
  Type("PS");
  EXPECT_TRUE(Run(e));
  EXPECT_EQ(e.label, "b");
  EXPECT_EQ(e.Value(3), "1999");
  EXPECT_EQ(e.headerLine, 20);
  EXPECT_EQ(e.entryNumber, 3);
  EXPECT_EQ(e.matchNumber, 3);
}

TEST_F(EntryEditorTest, AnUndeclaredTypeOffersTheFieldsItHolds) {
  Entry e = Article();
  e.type = "Article";  // types are looked up exactly
  Type("F");           // the chooser: the entry's own fields only, under its type
  WhileWaiting([] {
    const std::string screen = Screen();
    EXPECT_NE(screen.find("Arti"), std::string::npos) << screen;  // on the narrow box
    EXPECT_NE(screen.find("Permissible fi"), std::string::npos) << screen;
    EXPECT_NE(screen.find("title"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("year"), std::string::npos) << screen;
  });
  Type("\x1b");
  Type("D\rX\rQ");  // Default: author left, title typed over
  ExpectShown(" Save a? ");
  Type("Y");
  EXPECT_TRUE(Run(e));
  EXPECT_EQ(e.Value(1), "A");
  EXPECT_EQ(e.Value(2), "XT");

  Entry bare;
  bare.type = "foo";
  bare.label = "b";
  bare.matchNumber = bare.entryNumber = 1;
  Type("F");  // nothing opens: the entry holds no field
  Type("D");
  ExpectShown(" No default fields defined! ");
  Type("\rQ");
  EXPECT_FALSE(Run(bare));
}

// With alltypes an entry that holds only fields of undeclared names still
// has them to choose and as its defaults; an emptied one goes.
TEST_F(EntryEditorTest, AllTypesEditsTheFieldsOfUndeclaredNames) {
  Params.allTypes = true;
  Entry e;
  e.type = "foo";
  e.label = "b";
  e.matchNumber = e.entryNumber = 1;
  for (const char* name : {"Medium", "venue"}) {
    const int s = e.NewSlot();
    e.slotName[s] = name;
    e.slotValue[s] = "v";
  }
  Type("D");  // medium left, venue typed over
  ExpectShown("medium: v");
  Type("\rX\rF");
  ExpectShown("Permissible fi");
  Type("e" + Ext(kScanDown) + " \r\x1b\rS");  // venue alone, emptied
  EXPECT_TRUE(Run(e));
  Params.allTypes = false;
  EXPECT_EQ(e.slotCount, 1);
  EXPECT_EQ(e.slotName[1], "Medium");
  EXPECT_EQ(e.slotValue[1], "v");
  EXPECT_EQ(e.slotEdited[1], 0);
}

TEST_F(EntryEditorTest, WhichGoesBackToTheTypeListUntilFieldsAreChosen) {
  Entry e = Article();
  Type("W\r");   // article
  Type("\x1b");  // the chooser cancelled: the type list again
  ExpectShown("misc");
  Type("\re\r");  // article again, nothing chosen: its edit fields are cleared
  Type("\x1b");   // the type list left without a choice: nothing edited
  Type("D");
  ExpectShown(" No default fields defined! ");
  Type("\rQ");
  EXPECT_FALSE(Run(e));
  EXPECT_TRUE(EntryTypes.type[1].editFields.empty());

  // misc: its first permissible field, author, chosen and edited.
  Type("W" + Ext(kScanRight) + "\r \rB\rS");
  EXPECT_TRUE(Run(e));
  EXPECT_EQ(e.type, "misc");
  EXPECT_EQ(e.Value(1), "BA");
  EXPECT_EQ(EntryTypes.type[2].editFields, std::vector<int>({1}));
}

TEST_F(EntryEditorTest, TypeAndNameChangeTheCopy) {
  Entry e = Article();
  Type("T" + Ext(kScanRight) + "\r");  // misc
  Type("N");
  ExpectShown(" Entry Name is: ");
  Type(
      "\x1b"
      "new {key}.x\rS");  // the blank and the braces cannot be typed, "." can
  EXPECT_TRUE(Run(e));
  EXPECT_EQ(e.type, "misc");
  EXPECT_EQ(e.label, "newkey.x");
  EXPECT_EQ(term.Bells(), 3);
}

// A label with letters beyond ASCII is one word on the frame: a click on
// any of its letters opens the label dialog.
TEST_F(EntryEditorTest, AClickOnALabelBeyondAsciiOpensTheNameDialog) {
  MouseInUse = true;
  Entry e = Article();
  e.label = "Müller:2019";
  WhileWaiting([this] {
    int col = 0;
    for (int c = 1; c <= kScreenCols && col == 0; ++c)
      if (GetCharAt(2, c) == U'ü') col = c;
    ASSERT_GT(col, 0) << Screen();
    term.PushMouse(MouseReport::kPress, 2, col, 1);
    term.PushMouse(MouseReport::kRelease, 2, col, 0);
  });
  ExpectShown(" Entry Name is: Müller:2019");
  Type("x\rS");
  EXPECT_TRUE(Run(e));
  EXPECT_EQ(e.label, "xMüller:2019");
}

TEST_F(EntryEditorTest, ANewEntryStartsAsAnEmptyArticle) {
  Entry e = Article();
  e.entryNumber = 0;
  e.type = "misc";
  Type("S");
  EXPECT_FALSE(Run(e));
  EXPECT_EQ(e.type, "article");
  EXPECT_EQ(e.slotCount, 0);
  EXPECT_EQ(e.label, "a");
}

}  // namespace
}  // namespace kiplex
