// Adding entries through the whole program: the Add menu's places, the name
// dialog and the name checks, AddMultiple, and the file on disk afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "bib/pattern.h"
#include "pattern/pattern_file.h"
#include "session.h"

namespace kiplex {
namespace {

// The text in `more` lands inside the \parameters block, just before its closing brace, so each
// line passed there must bring its own line end. The fields and entry types named here are the
// ones the tests' entries use. RefusedInLinkModeAndWithoutAnAuxFile searches this text for the
// exact spelling of the auxdir line, so the two must change together.
std::string Config(bool multiple = false, const std::string& more = "") {
  return "\\parameters{\nversion = 1.3b\nauxdir = [bibdir]\ncheckduplicate = yes\n"
         "autocapitalize = no\naddmultiple = " +
         std::string(multiple ? "yes" : "no") + "\neditfields = required\n" + more +
         "}\n"
         "\\fields{\nauthor\ntitle\n}\n"
         "\\entrytypes{\narticle{author, title}\nmisc{title}\n}\n"
         "\\showformat{\n<<author>>\\cr{0}<<title>>\n}\nend\n";
}

SessionOptions Options(const std::string& bib, bool multiple = false,
                       const std::string& more = "") {
  SessionOptions o = OnFile(bib);
  o.config = Config(multiple, more);
  return o;
}

// How a new article with this author and title is written.
std::string Article(const std::string& label, const std::string& author, const std::string& title) {
  // Expected output has the entry type in capitals, fields indented by two blanks, and no blank
  // line after the closing brace. The comparisons are byte for byte, so any change in how entries
  // are written shows up here.
  return "@ARTICLE{" + label + ",\n  author = {" + author + "},\n  title = {" + title + "}\n}\n";
}

// In the name dialog: the name, then in the editor Default with both fields, and Save.
void GiveEntry(ScreenSession& s, const std::string& name, const std::string& author,
               const std::string& title) {
  s.Type(name + "<enter>");
  ASSERT_TRUE(OnScreen(s, " Which? ")) << s.Screen();
  s.Type("D" + author + "<enter>" + title + "<enter>S");
}

uint64_t InodeOf(const std::filesystem::path& path) {
  // Yields 0 when the file cannot be examined.
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The layout provides the edge cases: a is followed by a blank line, b spans several lines, and c
// starts on the line that closes b, so an insertion before c has to split that line. The head and
// tail comments show whether text outside the entries is kept.
const char kBib[] =
    "% head\n"
    "@misc{a, title={A}}\n"
    "\n"
    "@misc{b,\n  title={B}\n} @misc{c, title={C}}\n"
    "% tail\n";

TEST(AddEntry, EndOfFileAppendsWithoutAnAuxFileButWithABackup) {
  ScreenSession s(Options(kBib));
  const uint64_t inode = InodeOf(s.Dir() / "refs.bib");
  s.Type("AE");
  ASSERT_TRUE(OnScreen(s, " Enter entry name: ")) << s.Screen();
  GiveEntry(s, "new", "Ann", "Fresh");
  EXPECT_EQ(s.ReadFile("refs.bib"), std::string(kBib) + Article("new", "Ann", "Fresh"))
      << s.Screen();
  EXPECT_EQ(s.ReadFile("refs.bak"), kBib);
  // The old bytes and the new entry went to a new file that took the old
  // one's place whole: nothing else is left beside it.
  EXPECT_NE(InodeOf(s.Dir() / "refs.bib"), inode);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(s.Dir()))
    if (e.path().extension() != ".cfg") names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"refs.bak", "refs.bib"}));
  EXPECT_EQ(TopLine(s), "▲ new 4 ▲") << s.Screen();
}

// An entry added at the end of a file read with its index: the index goes
// on serving the grown file, which reads as it does without one (the new
// entry's number, Back from it, an entry far before it), and the new entry
// is reached without reading the file from its start again. The new
// entry takes the file's line ends.
TEST(AddEntry, AtTheEndTheIndexGoesOnServingTheGrownFile) {
  for (const std::string lineEnd : {"\n", "\r\n", "\r"})
    for (bool index : {true, false}) {
      SCOPED_TRACE(std::string(lineEnd.size() == 2 ? "CR LF, "
                               : lineEnd == "\r"   ? "CR, "
                                                   : "LF, ") +
                   (index ? "index" : "no index"));
      std::string bib, added;
      for (int i = 1; i <= 40000; ++i)
        bib += "@misc{k" + std::to_string(i) + ", title={T}}" + lineEnd;
      for (char c : Article("new", "Ann", "Fresh"))
        added += c == '\n' ? lineEnd : std::string(1, c);
      SessionOptions o = Options(bib);
      o.entryIndex = index;
      ScreenSession s(o);
      s.Type("GN30000<enter>AE");
      GiveEntry(s, "new", "Ann", "Fresh");
      EXPECT_EQ(s.ReadFile("refs.bib"), bib + added);
      EXPECT_EQ(TopLine(s), "▲ new 40001 ▲") << s.Screen();
      const int64_t read = s.ProgramStore().reader.BytesRead();
      if (index) {
        EXPECT_LT(read, static_cast<int64_t>(bib.size() / 2));
      } else {
        EXPECT_GE(read, static_cast<int64_t>(bib.size()));
      }
      s.Type("B");
      EXPECT_EQ(TopLine(s), "▲ k40000 40000 ▲") << s.Screen();
      s.Type("GN700<enter>");
      EXPECT_EQ(TopLine(s), "▲ k700 700 ▲") << s.Screen();
    }
}

// A file whose lines end in a lone CR takes every change as an LF file
// does, byte for byte, its lines ended by CRs: what the program writes
// (rebuilt and new entries, line ends it adds) keeps the file's convention.
TEST(AddEntry, ALoneCrFileChangesLikeAnLfFileInItsOwnLineEnds) {
  const std::string lf =
      "% head\n@misc{a,\n  title={A}\n}\n\n@misc{b, title={B}} @misc{c, title={C}}\n% tail";
  const auto toCr = [](std::string text) {
    std::replace(text.begin(), text.end(), '\n', '\r');
    return text;
  };
  struct Case {
    const char* name;
    std::function<void(ScreenSession&)> change;
  } cases[] = {
      {"rename", [](ScreenSession& s) { s.Type("NEEN<esc>z<enter>S"); }},
      {"Add at End",
       [](ScreenSession& s) {
         s.Type("AE");
         GiveEntry(s, "new", "Ann", "Fresh");
       }},
      {"Add After Current",
       [](ScreenSession& s) {
         s.Type("NNAA");
         GiveEntry(s, "new", "Ann", "Fresh");
       }},
      {"Add Current",
       [](ScreenSession& s) {
         s.Type("NAC");
         GiveEntry(s, "new", "Ann", "Fresh");
       }},
      {"Cut then Paste", [](ScreenSession& s) { s.Type("NECYNEP"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string after[2], top[2];
    for (int cr : {0, 1}) {
      ScreenSession s(Options(cr ? toCr(lf) : lf));
      c.change(s);
      after[cr] = s.ReadFile("refs.bib");
      top[cr] = TopLine(s);
    }
    EXPECT_NE(after[0], lf);
    EXPECT_EQ(after[1], toCr(after[0]));
    EXPECT_EQ(top[1], top[0]);
  }
}

// Each place of the Add menu on one file: where the new entry lands, with
// every other byte where it was, and the entry then current.
TEST(AddEntry, EachPlaceOfTheMenu) {
  const std::string entry = Article("new", "Ann", "Fresh");
  struct Case {
    const char* name;
    const char* before;  // the keys that make the entry current
    const char* keys;    // Add and the menu's choice
    std::string file;
    const char* top;
  } cases[] = {
      {"Current", "NN", "AC",
       "% head\n@misc{a, title={A}}\n\n" + entry +
           "@misc{b,\n  title={B}\n} @misc{c, title={C}}\n% tail\n",
       "▲ new 2 ▲"},
      {"After Current splits the line that holds the next entry's @", "NN", "AA",
       "% head\n@misc{a, title={A}}\n\n@misc{b,\n  title={B}\n} \n" + entry +
           "@misc{c, title={C}}\n% tail\n",
       "▲ new 3 ▲"},
      {"After Current on an entry followed by a blank line", "N", "AA",
       "% head\n@misc{a, title={A}}\n" + entry +
           "\n@misc{b,\n  title={B}\n} @misc{c, title={C}}\n% tail\n",
       "▲ new 2 ▲"},
      {"Number", "N", "AN3<enter>",
       "% head\n@misc{a, title={A}}\n\n@misc{b,\n  title={B}\n} \n" + entry +
           "@misc{c, title={C}}\n% tail\n",
       "▲ new 3 ▲"},
      {"Before Entry? through the entry list", "", "ABb<enter>",
       "% head\n@misc{a, title={A}}\n\n" + entry +
           "@misc{b,\n  title={B}\n} @misc{c, title={C}}\n% tail\n",
       "▲ new 2 ▲"},
      {"First entry", "NNN", "AF",
       "% head\n" + entry +
           "@misc{a, title={A}}\n\n@misc{b,\n  title={B}\n} @misc{c, title={C}}\n% tail\n",
       "▲ new 1 ▲"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenSession s(Options(kBib));
    s.Type(c.before);
    s.Type(c.keys);
    ASSERT_TRUE(OnScreen(s, " Enter entry name: ")) << s.Screen();
    GiveEntry(s, "new", "Ann", "Fresh");
    EXPECT_EQ(s.ReadFile("refs.bib"), c.file);
    EXPECT_EQ(s.ReadFile("refs.bak"), kBib);
    EXPECT_EQ(TopLine(s), c.top) << s.Screen();
  }
}

// Items that share a line, and items of no declared type standing right
// behind an entry: each place lands at an entry's own boundary, never
// inside an item.
TEST(AddEntry, PlacesAreEntryBoundariesWhereItemsShareALineOrFollowAnEntry) {
  const std::string shared =
      "@misc{a1, title={A1}}@misc{a2, title={A2}}\n"
      "@misc{b, title={B}}\n"
      "@comment{jabref-meta: groupstree:\n0 AllEntriesGroup:;\n}\n"
      "@misc{d, title={D}}\n"
      "@webpage{w,\n  url={u}\n}\n";
  const std::string entry = Article("new", "Ann", "Fresh");
  const std::string betweenA1A2 = "@misc{a1, title={A1}}\n" + entry +
                                  "@misc{a2, title={A2}}\n@misc{b, title={B}}\n"
                                  "@comment{jabref-meta: groupstree:\n0 AllEntriesGroup:;\n}\n"
                                  "@misc{d, title={D}}\n@webpage{w,\n  url={u}\n}\n";
  struct Case {
    const char* name;
    const char* before;
    const char* keys;
    std::string file;
  } cases[] = {
      {"After Current on the first of two entries on a line", "N", "AA", betweenA1A2},
      {"Current on the second of two entries on a line", "NN", "AC", betweenA1A2},
      {"Number of the second of two entries on a line", "", "AN2<enter>", betweenA1A2},
      {"Before Entry? on the second of two entries on a line", "", "ABa2<enter>", betweenA1A2},
      {"After Current in front of a multi-line @comment", "NNN", "AA",
       "@misc{a1, title={A1}}@misc{a2, title={A2}}\n@misc{b, title={B}}\n" + entry +
           "@comment{jabref-meta: groupstree:\n0 AllEntriesGroup:;\n}\n"
           "@misc{d, title={D}}\n@webpage{w,\n  url={u}\n}\n"},
      {"After Current in front of an item of an undeclared type", "NNNN", "AA",
       "@misc{a1, title={A1}}@misc{a2, title={A2}}\n@misc{b, title={B}}\n"
       "@comment{jabref-meta: groupstree:\n0 AllEntriesGroup:;\n}\n"
       "@misc{d, title={D}}\n" +
           entry + "@webpage{w,\n  url={u}\n}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenSession s(Options(shared));
    s.Type(c.before);
    s.Type(c.keys);
    ASSERT_TRUE(OnScreen(s, " Enter entry name: ")) << s.Screen();
    GiveEntry(s, "new", "Ann", "Fresh");
    EXPECT_EQ(s.ReadFile("refs.bib"), c.file) << s.Screen();
  }
}

// The line editor's text replaced by `text`.
std::string Retype(size_t length, const std::string& text) {
  // `length` is the number of characters now in the field. The cursor goes to the end first so
  // that the backspaces reach them all: Retype(1, "y") sends <end><bs>y<enter>.
  std::string keys;
  for (size_t i = 0; i < length; ++i) keys += "<bs>";
  return "<end>" + keys + text + "<enter>";
}

const char kDoe[] = "@misc{doe84,\n  title={D}\n}\n\n";

TEST(AddEntry, ANameEqualUpToCaseIsAskedAboutAndAnExistingOneRefused) {
  ScreenSession s(Options(kDoe));
  s.Type("AE");
  s.Type("Doe84<enter>");
  ASSERT_TRUE(OnScreen(s, " \"Doe84\" is similar to \"doe84\"! ")) << s.Screen();
  s.Type("R");  // Reject
  ASSERT_TRUE(OnScreen(s, " Enter new entry name: ")) << s.Screen();
  s.Type(Retype(5, "doe84"));
  ASSERT_TRUE(OnScreen(s, " The name \"doe84\" already exists! ")) << s.Screen();
  s.Type("<enter>");
  ASSERT_TRUE(OnScreen(s, " Enter new entry name: ")) << s.Screen();
  s.Type(Retype(5, "Doe84"));
  ASSERT_TRUE(OnScreen(s, " \"Doe84\" is similar to \"doe84\"! ")) << s.Screen();
  s.Type("A");  // Accept
  ASSERT_TRUE(OnScreen(s, " Which? ")) << s.Screen();
  s.Type("DAnn<enter>Fresh<enter>S");
  EXPECT_EQ(s.ReadFile("refs.bib"), std::string(kDoe) + Article("Doe84", "Ann", "Fresh"))
      << s.Screen();
}

// Items of types the configuration does not declare have keys too: a new
// name is checked against them, wherever the item stands on its line;
// @string, @preamble and @comment have no key.
TEST(AddEntry, TheDuplicateCheckSeesTheKeysOfUndeclaredItems) {
  const std::string bib =
      "@string{str = {S}}\n@misc{a, title={A}} @webpage{web1, url={u}}\n"
      "@online{Web2,\n  url={v}\n}\n";
  struct Case {
    const char* name;
    const char* box;
  } cases[] = {
      {"web1", " The name \"web1\" already exists! "},
      {"web2", " \"web2\" is similar to \"Web2\"! "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenSession s(Options(bib));
    s.Type("AE");
    s.Type(std::string(c.name) + "<enter>");
    EXPECT_TRUE(OnScreen(s, c.box)) << s.Screen();
  }
  ScreenSession s(Options(bib));
  s.Type("AE");
  s.Type("str<enter>");
  EXPECT_TRUE(OnScreen(s, " Which? ")) << s.Screen();
}

TEST(AddEntry, AnAcceptedSimilarNameIsStillRefusedByALaterExactOne) {
  const std::string bib = "@misc{doe84, title={D}}\n@misc{DOE84, title={E}}\n\n";
  ScreenSession s(Options(bib));
  s.Type("AE");
  s.Type("DOE84<enter>");
  ASSERT_TRUE(OnScreen(s, " \"DOE84\" is similar to \"doe84\"! ")) << s.Screen();
  s.Type("A");
  ASSERT_TRUE(OnScreen(s, " The name \"DOE84\" already exists! ")) << s.Screen();
  s.Type("<enter>");
  ASSERT_TRUE(OnScreen(s, " Enter new entry name: ")) << s.Screen();
  s.Type(Retype(5, "doe85"));
  ASSERT_TRUE(OnScreen(s, " Which? ")) << s.Screen();
  s.Type("DAnn<enter>Fresh<enter>S");
  EXPECT_EQ(s.ReadFile("refs.bib"), bib + Article("doe85", "Ann", "Fresh"));
}

// One label rule in every name dialog: the keys of real files can be typed
// ("." ":" "&" and the like), and what a file cannot read back in a key is
// refused as it is typed, with the bell, so it never reaches the file.
TEST(AddEntry, LabelsTakeWhatTheFileCanReadBackAndRingForTheRest) {
  struct Case {
    const char* typed;
    const char* label;
    int bells;
  } cases[] = {
      {"knuth.1984", "knuth.1984", 0},
      {"2004A&A...424..927C", "2004A&A...424..927C", 0},
      {"9.8:1/x+y-z_;!?@[]*", "9.8:1/x+y-z_;!?@[]*", 0},
      {"a=b{c}(d)\"e#f%g'h~i\\j k,l", "abcdefghijkl", 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ScreenSession s(Options(kBib));
    s.Type("AE");
    s.Type(c.typed);
    EXPECT_EQ(s.Terminal().Bells(), c.bells);
    s.Type("<enter>");
    ASSERT_TRUE(OnScreen(s, " Which? ")) << s.Screen();
    s.Type("DAnn<enter>Fresh<enter>S");
    EXPECT_EQ(s.ReadFile("refs.bib"), std::string(kBib) + Article(c.label, "Ann", "Fresh"))
        << s.Screen();
  }
}

// A name emptied after a refused one is refused too: the editor never
// opens on an entry without a key; the close button gives the Add up.
TEST(AddEntry, AnEmptiedNameAfterARefusedOneIsRefused) {
  for (bool giveUp : {false, true}) {
    SCOPED_TRACE(giveUp ? "given up" : "named again");
    ScreenSession s(Options(kDoe));
    s.Type("AE");
    s.Type("doe84<enter>");
    ASSERT_TRUE(OnScreen(s, " The name \"doe84\" already exists! ")) << s.Screen();
    s.Type("<enter>");
    s.Type(Retype(5, ""));
    ASSERT_TRUE(OnScreen(s, " Entry must have a name! ")) << s.Screen();
    s.Type("<enter>");
    ASSERT_TRUE(OnScreen(s, " Enter new entry name: ")) << s.Screen();
    if (giveUp) {
      s.Click(4, 16);
      EXPECT_FALSE(OnScreen(s, " Enter new entry name: ")) << s.Screen();
      EXPECT_FALSE(OnScreen(s, " Which? ")) << s.Screen();
      EXPECT_EQ(s.ReadFile("refs.bib"), kDoe);
      continue;
    }
    s.Type("fresh<enter>");
    ASSERT_TRUE(OnScreen(s, " Which? ")) << s.Screen();
    s.Type("DAnn<enter>Fresh<enter>S");
    EXPECT_EQ(s.ReadFile("refs.bib"), std::string(kDoe) + Article("fresh", "Ann", "Fresh"));
  }
}

// Save of a new entry without fields adds it, its header alone.
TEST(AddEntry, ANewEntryWithoutFieldsIsAddedByItsHeader) {
  ScreenSession s(Options(kBib));
  s.Type("AE");
  s.Type("lone<enter>");
  ASSERT_TRUE(OnScreen(s, " Which? ")) << s.Screen();
  s.Type("S");
  EXPECT_EQ(s.ReadFile("refs.bib"), std::string(kBib) + "@ARTICLE{lone,\n}\n") << s.Screen();
  // Saved all the same, and the user is told what the type requires.
  EXPECT_TRUE(OnScreen(s, " Saved; missing for article: author, title. ")) << s.Screen();
  s.Type("<enter>");
  EXPECT_EQ(TopLine(s), "▲ lone 4 ▲") << s.Screen();
}

// AddMultiple: the entry added last is in the file and shown behind the
// next name dialog, a name given earlier in the same Add is taken, and an
// empty name ends with all the entries in the file, in the order given.
TEST(AddEntry, AddMultipleRefusesTheNameOfAnEntryAddedInTheSameAdd) {
  ScreenSession s(Options(kBib, true));
  s.Type("NN");
  s.Type("AC");
  GiveEntry(s, "x", "Ann", "First new");
  ASSERT_TRUE(OnScreen(s, " Enter entry name: ")) << s.Screen();
  EXPECT_TRUE(OnScreen(s, "Author: Ann")) << s.Screen();
  // Saved in the editor, the entry is in the file already: an end of the
  // program before the empty name (a closed terminal) cannot lose it.
  EXPECT_EQ(s.ReadFile("refs.bib"), "% head\n@misc{a, title={A}}\n\n" +
                                        Article("x", "Ann", "First new") +
                                        "@misc{b,\n  title={B}\n} @misc{c, title={C}}\n% tail\n");
  s.Type("x<enter>");
  ASSERT_TRUE(OnScreen(s, " The name \"x\" already exists! ")) << s.Screen();
  s.Type("<enter>");
  s.Type(Retype(1, "y"));
  ASSERT_TRUE(OnScreen(s, " Which? ")) << s.Screen();
  s.Type("DBob<enter>Second new<enter>S");
  ASSERT_TRUE(OnScreen(s, " Enter entry name: ")) << s.Screen();
  s.Type("<enter>");
  EXPECT_EQ(s.ReadFile("refs.bib"), "% head\n@misc{a, title={A}}\n\n" +
                                        Article("x", "Ann", "First new") +
                                        Article("y", "Bob", "Second new") +
                                        "@misc{b,\n  title={B}\n} @misc{c, title={C}}\n% tail\n");
  EXPECT_EQ(TopLine(s), "▲ y 3 ▲") << s.Screen();
}

TEST(AddEntry, ANameChangedInTheEditorToAnExistingOneIsRefusedBeforeItIsWritten) {
  ScreenSession s(Options(kBib));
  s.Type("AE");
  s.Type("new<enter>");
  s.Type("N");
  ASSERT_TRUE(OnScreen(s, " Entry Name is: ")) << s.Screen();
  s.Type(Retype(3, "b"));
  s.Type("DAnn<enter>Fresh<enter>S");
  ASSERT_TRUE(OnScreen(s, " The name \"b\" already exists! ")) << s.Screen();
  s.Type("<enter>");
  s.Type(Retype(1, "z"));
  EXPECT_EQ(s.ReadFile("refs.bib"), std::string(kBib) + Article("z", "Ann", "Fresh"));
}

TEST(AddEntry, AnEmptyNameOrAnUnsavedEditorWritesNothing) {
  for (const char* keys : {"<enter>", "new<enter>Q", "new<enter>DAnn<enter><enter>QN"}) {
    SCOPED_TRACE(keys);
    ScreenSession s(Options(kBib, true));
    s.Type("NN");
    s.Type("AC");
    s.Type(keys);
    EXPECT_FALSE(OnScreen(s, " Which? ")) << s.Screen();
    EXPECT_EQ(s.ReadFile("refs.bib"), kBib);
    EXPECT_FALSE(s.FileExists("refs.bak"));
    EXPECT_EQ(TopLine(s), "▲ b 2 ▲") << s.Screen();
  }
}

TEST(AddEntry, ANumberThatNamesNoEntryShowsTheMenuAgain) {
  ScreenSession s(Options(kBib));
  s.Type("N");
  s.Type("AN");
  ASSERT_TRUE(OnScreen(s, " Insert before number ")) << s.Screen();
  s.Type("0<enter>");
  ASSERT_TRUE(OnScreen(s, " Entry number 0 does not exist! ")) << s.Screen();
  s.Type("<enter>");
  ASSERT_TRUE(OnScreen(s, "Before Entry?")) << s.Screen();
  s.Type("N4<enter>");
  ASSERT_TRUE(OnScreen(s, " Entry number 4 does not exist! ")) << s.Screen();
  s.Type("<enter>N2147483648<enter>");  // past the largest count: that count
  ASSERT_TRUE(OnScreen(s, " Entry number 2147483648 does not exist! ")) << s.Screen();
  s.Type("<enter>N<enter>");  // an empty answer: the menu again
  ASSERT_TRUE(OnScreen(s, "Before Entry?")) << s.Screen();
  s.Type("Q");
  EXPECT_FALSE(OnScreen(s, "Before Entry?")) << s.Screen();
  EXPECT_EQ(s.ReadFile("refs.bib"), kBib);
  EXPECT_EQ(TopLine(s), "▲ a 1 ▲") << s.Screen();
}

TEST(AddEntry, FirstEntryOnAFileWithoutEntriesShowsTheMenuAgain) {
  ScreenSession s(Options("% no entries yet\n"));
  s.Type("AF");
  ASSERT_TRUE(OnScreen(s, "Before Entry?")) << s.Screen();
  s.Type("B");
  ASSERT_TRUE(OnScreen(s, " No entries found! ")) << s.Screen();
  s.Type("<enter>");
  ASSERT_TRUE(OnScreen(s, "Before Entry?")) << s.Screen();
  s.Type("E");
  GiveEntry(s, "first", "Ann", "Fresh");
  EXPECT_EQ(s.ReadFile("refs.bib"), "% no entries yet\n" + Article("first", "Ann", "Fresh"));
  EXPECT_EQ(TopLine(s), "▲ first 1 ▲") << s.Screen();
}

TEST(AddEntry, BackingOutOfTheEntryListLeavesQuitSelectedForTheNextAdd) {
  ScreenSession s(Options(kBib));
  s.Type("N");
  s.Type("AB");
  ASSERT_TRUE(OnScreen(s, "a")) << s.Screen();
  s.Type("<esc>");
  EXPECT_FALSE(OnScreen(s, " Enter entry name: ")) << s.Screen();
  EXPECT_EQ(TopLine(s), "▲ a 1 ▲") << s.Screen();
  s.Type("A<enter>");  // Quit is selected
  EXPECT_FALSE(OnScreen(s, " Enter entry name: ")) << s.Screen();
  EXPECT_FALSE(OnScreen(s, "Before Entry?")) << s.Screen();
  EXPECT_EQ(s.ReadFile("refs.bib"), kBib);
}

// A pattern file whose one term looks for "ann" in the author (field 1).
std::string AuthorAnnPattern() {
  Pattern p;
  // Slots are filled from index 1, and the counts below must agree with them: one term, with one
  // field in its list, and one token that refers to term 1.
  p.SetTerm(1, "ann");
  p.fieldCounts[1] = 1;
  p.fieldLists[1][1] = 1;
  p.tokens[1] = 1;
  p.tokenCount = p.termCount = p.stackDepth = 1;
  p.on = true;
  const PatternRecord record = EncodePatternRecord(p);
  // Built from the iterator range so that zero bytes in the binary record are kept; a construction
  // from a C string would stop at the first one.
  return std::string(record.begin(), record.end());
}

// The new entry is shown afterwards; when it does not satisfy the active
// pattern, the pattern is switched off (one number on the frame).
TEST(AddEntry, ANewEntryOutsideTheActivePatternSwitchesItOff) {
  const std::string bib =
      "@article{one, author={Ann}, title={A}}\n@article{two, author={Bob}, title={B}}\n"
      "@article{three, author={Ann}, title={C}}\n\n";
  for (const bool matches : {true, false}) {
    SCOPED_TRACE(matches ? "matches" : "does not match");
    SessionOptions o = Options(bib);
    o.files["ann.ptn"] = AuthorAnnPattern();
    o.args = {"refs.bib", "/p", "ann"};
    ScreenSession s(o);
    s.Type("NN");
    ASSERT_EQ(TopLine(s), "▲ three 2 3 ▲") << s.Screen();
    s.Type("AC");
    GiveEntry(s, "new", matches ? "Anna" : "Carl", "Fresh");
    EXPECT_EQ(TopLine(s), matches ? "▲ new 2 3 ▲" : "▲ new 3 ▲") << s.Screen();
  }
}

TEST(AddEntry, RefusedInLinkModeAndWithoutAnAuxFile) {
  struct Case {
    const char* name;
    SessionOptions options;
    const char* error;
  };
  SessionOptions link = Options(kBib);
  link.files["other.bib"] = kDoe;
  link.args = {"refs.bib", "other.bib", "/link"};
  SessionOptions noAux = OnFile(kBib);
  noAux.config = Config(false);
  noAux.config.replace(noAux.config.find("auxdir = [bibdir]"), 17, "auxdir =");
  for (const Case& c :
       {Case{"LINK", link, " ADD option disabled while in LINK mode! "},
        Case{"no aux file", noAux, " No valid aux file defined - ADD disabled! "}}) {
    SCOPED_TRACE(c.name);
    ScreenSession s(c.options);
    s.Type("A");
    EXPECT_TRUE(OnScreen(s, c.error)) << s.Screen();
    s.Type("<enter>");
    EXPECT_FALSE(OnScreen(s, "Before Entry?")) << s.Screen();
    EXPECT_EQ(s.ReadFile("refs.bib"), kBib);
  }
}

// With keeplayout = yes an entry pasted into the editor keeps its own bytes
// when it is added, at the end (appended) or in front of an entry (through
// the aux file); only its new key differs.
TEST(AddEntry, APastedEntryKeepsItsOwnBytes) {
  for (const char* place : {"E", "C"}) {
    SCOPED_TRACE(place);
    ScreenSession s(Options(kBib, false, "keeplayout = yes\n"));
    s.Type("NNEO");  // cOpy b
    s.Type(std::string("A") + place);
    ASSERT_TRUE(OnScreen(s, " Enter entry name: ")) << s.Screen();
    s.Type("b2<enter>PN<esc>b2<enter>S");
    const std::string added = "@misc{b2,\n  title={B}\n}\n";
    std::string want = kBib;
    if (std::string(place) == "E") want += added;
    else want.insert(want.find("@misc{b,"), added);
    EXPECT_EQ(s.ReadFile("refs.bib"), want) << s.Screen();
  }
}

}  // namespace
}  // namespace kiplex
