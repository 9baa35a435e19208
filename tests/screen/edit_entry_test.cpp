// Editing through the whole program: Edit Entry and a click on the entry
// open the entry editor; a change is saved in the entry's place with every
// other byte kept, and a label that is taken already is reported.
#include <gtest/gtest.h>

#include "session.h"

namespace kiplex {
namespace {

// The tests lean on these settings: title is declared {cap}, and the text typed in lower case in
// the first test is expected back as "A New Title".
std::string Config() {
  return "\\parameters{\nversion = 1.3b\nauxdir = [bibdir]\ncheckduplicate = yes\n"
         "editfields = required, optional\n}\n"
         "\\fields{\nauthor\ntitle{cap}\nyear{num}\nnote\n}\n"
         "\\entrytypes{\narticle{author, title, <year, note>}\nmisc{<note>}\n}\n"
         "\\showformat{\n<<author>>\\cr{0}<<title>>\\cr{0}<<year>>\\cr{0}<<note>>\n}\nend\n";
}

// Entry one stands on a single line and the note of two has a run of spaces, so an entry that was
// written anew can be told from one left alone.
const char kBib[] =
    "% before\n"
    "@article{one, author = {Ann}, title = {First}, year = 2001}\n"
    "\n"
    "@article{two,\n  author = {Bob},\n  title = {Second},\n  note = {keep   this}\n}\n"
    "% after\n";

SessionOptions Options() {
  SessionOptions o = OnFile(kBib);
  o.config = Config();
  return o;
}

TEST(EditEntry, ChangedTitleIsSavedInPlaceWithEveryOtherByteKept) {
  ScreenSession s(Options());
  s.Type("NN");
  ASSERT_EQ(TopLine(s), "▲ two 2 ▲") << s.Screen();
  s.Type("EE");  // Edit Entry
  ASSERT_TRUE(OnScreen(s, " Type ")) << s.Screen();
  const int row = RowOf(s, "Second");
  ASSERT_GT(row, 0) << s.Screen();
  s.Click(row, 10);  // the title alone
  ASSERT_TRUE(OnScreen(s, "title: Second")) << s.Screen();
  s.Type("<esc>a new title<enter>S");
  EXPECT_EQ(
      s.ReadFile("refs.bib"),
      "% before\n"
      "@article{one, author = {Ann}, title = {First}, year = 2001}\n"
      "\n"
      "@ARTICLE{two,\n  author = {Bob},\n  title = {A New Title},\n  note = {keep   this}\n}\n"
      "% after\n");
  EXPECT_EQ(s.ReadFile("refs.bak"), kBib);
  EXPECT_TRUE(OnScreen(s, "A New Title")) << s.Screen();
  EXPECT_EQ(TopLine(s), "▲ two 2 ▲");
}

TEST(EditEntry, SavingWithARequiredFieldEmptiedSaysWhichIsMissing) {
  struct Case {
    const char* field;  // the text of the field emptied, or retyped
    const char* keys;
    const char* message;  // "" for none
  } cases[] = {
      {"Ann", "<esc><enter>S", " Saved; missing for article: author. "},
      {"First", "<esc>Other<enter>S", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ScreenSession s(Options());
    s.Type("NEE");
    const int row = RowOf(s, c.field);
    ASSERT_GT(row, 0) << s.Screen();
    s.Click(row, 12);
    s.Type(c.keys);
    EXPECT_EQ(s.ReadFile("refs.bib").find("Ann") == std::string::npos, *c.message != 0)
        << "saved all the same";
    if (*c.message) {
      EXPECT_TRUE(OnScreen(s, c.message)) << s.Screen();
      s.Type("<enter>");
    }
    EXPECT_FALSE(OnScreen(s, "Saved; missing")) << s.Screen();
    EXPECT_EQ(TopLine(s), "▲ one 1 ▲");
  }
}

TEST(EditEntry, AClickOnTheEntryOpensTheEditorOnExactlyThatField) {
  ScreenSession s(Options());
  s.Type("N");
  const int row = RowOf(s, "2001");
  ASSERT_GT(row, 0) << s.Screen();
  s.Click(row, 6);
  EXPECT_TRUE(OnScreen(s, "year: 2001")) << s.Screen();
  s.Type("<end><bs>2<enter>");
  EXPECT_TRUE(OnScreen(s, " Type ")) << s.Screen();  // back in the entry editor
  s.Type("Q");
  ASSERT_TRUE(OnScreen(s, " Save one? ")) << s.Screen();
  s.Type("Y");
  EXPECT_NE(s.ReadFile("refs.bib").find("  year = 2002\n"), std::string::npos)
      << s.ReadFile("refs.bib");
}

TEST(EditEntry, QuitWithoutAChangeWritesNothing) {
  ScreenSession s(Options());
  s.Type("NEEQ");
  EXPECT_EQ(s.ReadFile("refs.bib"), kBib);
  EXPECT_FALSE(s.FileExists("refs.bak"));
  EXPECT_TRUE(OnScreen(s, "  Next  ")) << s.Screen();
}

TEST(EditEntry, ALabelTakenAlreadyIsReportedWhenSaved) {
  ScreenSession s(Options());
  s.Type("NNEEN");
  ASSERT_TRUE(OnScreen(s, " Entry Name is: ")) << s.Screen();
  s.Type("<esc>one<enter>S");
  EXPECT_TRUE(OnScreen(s, " The name \"one\" already exists! ")) << s.Screen();
}

TEST(EditEntry, RefusedOnAReadOnlyFile) {
  SessionOptions o = Options();
  o.readOnly = {"refs.bib"};
  ScreenSession s(o);
  s.Type("NEE");
  EXPECT_TRUE(OnScreen(s, "/refs.bib is Read Only! ")) << s.Screen();
}

// Fields the configuration does not declare belong to the entry: no way
// through the editor (Clear answered Yes then Quit, or cOpy, Clear and
// Paste) drops them from a later save.
TEST(EditEntry, UndeclaredFieldsSurviveClearAndPasteInTheEditor) {
  const std::string bib =
      "@article{two,\n  author = {Bob},\n  title = {Second},\n  subtitle = {Sub},\n"
      "  langid = {english}\n}\n";
  for (const char* before : {"NEECYQEE", "NEEOCYP"}) {
    SCOPED_TRACE(before);
    SessionOptions o = OnFile(bib);
    o.config = Config();
    ScreenSession s(o);
    s.Type(before);
    const int row = RowOf(s, "Second");
    ASSERT_GT(row, 0) << s.Screen();
    s.Click(row, 10);
    ASSERT_TRUE(OnScreen(s, "title: Second")) << s.Screen();
    s.Type("<esc>other<enter>S");
    const std::string after = s.ReadFile("refs.bib");
    EXPECT_NE(after.find("Other"), std::string::npos) << after;
    EXPECT_NE(after.find("subtitle = {Sub}"), std::string::npos) << after;
    EXPECT_NE(after.find("langid = {english}"), std::string::npos) << after;
  }
}

// A braced value that begins with "@" stays braced when it is edited, and a
// raw value stays raw.
TEST(EditEntry, AnEditedValueKeepsItsKind) {
  const std::string bib =
      "@article{two,\n  author = {Bob},\n  title = {Second},\n  note = {@Home networks}\n}\n"
      "@article{one,\n  author = {Ann},\n  title = {First},\n  note = jan # {~1}\n}\n";
  const struct {
    const char* keys;   // to the entry
    const char* shown;  // the note as the editor shows it
    const char* saved;  // the note as saved
  } cases[] = {
      {"N", "@Home networks", "note = {@Home networks x}"},
      {"NN", "@jan # {~1}", "note = jan # {~1} x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    SessionOptions o = OnFile(bib);
    o.config = Config();
    ScreenSession s(o);
    s.Type(c.keys);
    s.Type("EE");
    const int row = RowOf(s, c.shown);
    ASSERT_GT(row, 0) << s.Screen();
    s.Click(row, 10);
    ASSERT_TRUE(OnScreen(s, std::string("note: ") + c.shown)) << s.Screen();
    s.Type("<end> x<enter>S");
    const std::string after = s.ReadFile("refs.bib");
    EXPECT_NE(after.find(c.saved), std::string::npos) << after;
  }
}

// With keeplayout = yes a one-character edit changes one character of the
// file, whatever the entry's layout; a key rename changes only the key.
TEST(EditEntry, KeepLayoutChangesOnlyTheCharactersChanged) {
  const std::string bib =
      "% before\n@Article(two,\r\n  Author =\t\"Bob\",\r\n  title = {Second\r\n\r\n   part},"
      "\r\n  year = {1977}, % note\r\n  langid = {x},\r\n)\r\n% after\n";
  const struct {
    const char* keys;
    std::string after;
  } cases[] = {
      {"<end>8<enter>S", "{19778}"},
      {"<bs>8<enter>S", "{1978}"},
  };
  for (const auto& c : cases) {
    SessionOptions o = OnFile(bib);
    std::string config = Config();
    config.replace(config.find("\\parameters{\n") + 13, 0, "keeplayout = yes\n");
    o.config = config;
    ScreenSession s(o);
    s.Type("NEE");
    const int row = RowOf(s, "1977");
    ASSERT_GT(row, 0) << s.Screen();
    s.Click(row, 10);
    ASSERT_TRUE(OnScreen(s, "year: 1977")) << s.Screen();
    s.Type("<end>");
    s.Type(c.keys);
    std::string expected = bib;
    expected.replace(expected.find("{1977}"), 6, c.after);
    EXPECT_EQ(s.ReadFile("refs.bib"), expected);
  }
  SessionOptions o = OnFile(bib);
  std::string config = Config();
  config.replace(config.find("\\parameters{\n") + 13, 0, "keeplayout = yes\n");
  o.config = config;
  ScreenSession s(o);
  s.Type("NEEN<esc>three<enter>S");
  std::string expected = bib;
  expected.replace(expected.find("(two,"), 5, "(three,");
  EXPECT_EQ(s.ReadFile("refs.bib"), expected);
}

}  // namespace
}  // namespace kiplex
