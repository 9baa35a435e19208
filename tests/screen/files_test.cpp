// The Files dialog in the whole program: the slots and the dump row, the
// current mark and the LINK bracket, editing names (search along TexInputs,
// wildcards, refusals), LINK on and off, leaving with Esc or Enter, and the
// Files command bringing back the entry that was current in each file:
// through the file's own index when it is unchanged, from its start when not.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "bib/pattern.h"
#include "book_entries.h"
#include "config/parameters.h"
#include "core/startup.h"
#include "dialogs/bib_file_question.h"
#include "dump/dump_settings.h"
#include "session.h"
#include "store/bibfiles.h"
#include "text/text.h"
#include "tui/colours.h"

namespace kiplex {
namespace {

// The program on a.bib (and b.bib when `both`), with more files beside them.
SessionOptions TwoFiles(bool both = true) {
  SessionOptions o;
  o.files["a.bib"] = BookEntries({"a1", "a2", "a3"});
  o.files["b.bib"] = BookEntries({"b1", "b2"});
  o.args = both ? std::vector<std::string>{"a.bib", "b.bib"} : std::vector<std::string>{"a.bib"};
  return o;
}

int SlotRow(int k) { return 2 * k + 3; }
// What slot row k (9: the dump row) shows from column 12 on: the mark, the
// label and the name.
std::string Mark(const ScreenSession& s, int k) { return Cells(s, SlotRow(k), 12, 2); }
std::string Name(const ScreenSession& s, int k) {
  std::string name = Cells(s, SlotRow(k), 25, 37);
  return name.substr(0, name.find_last_not_of(' ') + 1);
}
std::string Path(const ScreenSession& s, const std::string& name) {
  return s.Dir().string() + "/" + name;
}
// A name as the dialog shows it: its last 37 characters.
std::string Shown(const std::string& name) {
  return name.size() > 37 ? name.substr(name.size() - 37) : name;
}

TEST(FilesDialog, ShowsTheSlotsTheDumpRowAndTheCurrentMark) {
  SessionOptions o = TwoFiles();
  o.args.push_back("/d");
  o.args.push_back("out.txt");
  ScreenSession s(o);
  s.Type("F");
  EXPECT_NE(s.Row(3).find("Files"), std::string::npos) << s.Screen();
  for (int k = 1; k <= 8; ++k)
    EXPECT_EQ(Cells(s, SlotRow(k), 14, 10), "BibFile " + std::to_string(k) + ":");
  EXPECT_EQ(Cells(s, 21, 14, 10), "Dump File:");
  EXPECT_EQ(Name(s, 1), Shown(Path(s, "a.bib")));
  EXPECT_EQ(Name(s, 2), Shown(Path(s, "b.bib")));
  EXPECT_EQ(Name(s, 3), "");
  EXPECT_EQ(Name(s, 9), Shown(Path(s, "out.txt")));
  EXPECT_EQ(Mark(s, 1), "->");
  EXPECT_EQ(Mark(s, 2), "  ");
  EXPECT_EQ(s.AttrAt(5, 14), Colour(kDialog2));
  EXPECT_EQ(s.AttrAt(7, 14), Colour(kDialog3));
  s.Type("<up>");  // round to the dump row
  EXPECT_EQ(s.AttrAt(21, 23), Colour(kDialog2));
  s.Type("<down><down>3");
  EXPECT_EQ(s.AttrAt(9, 14), Colour(kDialog2));
  s.Type("2C");
  EXPECT_EQ(Mark(s, 2), "->");
  EXPECT_EQ(Mark(s, 1), "  ");
  s.Type("DC");  // the dump row is never current
  EXPECT_EQ(Mark(s, 2), "->");
}

TEST(FilesDialog, ALongNameShowsItsLast37Characters) {
  SessionOptions o = TwoFiles(false);
  const std::string deep = "a-directory-with-a-long-name/and-another-one/";
  o.files[deep + "long.bib"] = "";
  ScreenSession s(o);
  const std::string full = Path(s, deep + "long.bib");
  ASSERT_GE(full.size(), 50u);
  s.Type("F2 " + deep + "long<enter>");
  EXPECT_EQ(Name(s, 2), full.substr(full.size() - 37)) << s.Screen();
  EXPECT_EQ(s.ProgramStore().files.slot[2].name, "");  // only when the dialog is accepted
  s.Type("<enter>");
  EXPECT_EQ(s.ProgramStore().files.slot[2].name, full);
}

TEST(FilesDialog, ANameIsLookedForHereFirstThenAlongTexInputs) {
  SessionOptions o = TwoFiles(false);
  o.config =
      "\\parameters{\nversion = 1.3b\nauxdir = [bibdir]\ntexinputs = lib\n}\n"
      "\\fields{\ntitle\n}\n\\entrytypes{\nbook{title}\n}\n\\showformat{\n<<title>>\n}\nend\n";
  o.files["lib/refs.bib"] = "";
  o.files["lib/other.bib"] = "";
  o.files["refs.bib"] = "";
  ScreenSession s(o);
  s.Type("F2 refs<enter>");
  EXPECT_EQ(Name(s, 2), Shown(Path(s, "refs.bib"))) << s.Screen();
  s.Type("3 other<enter>");
  EXPECT_EQ(Name(s, 3), Shown(Path(s, "lib/other.bib")));
  s.Type("4 missing<enter>");  // not found: the name as typed, with .bib
  EXPECT_EQ(Name(s, 4), Shown(Path(s, "missing.bib")));
}

TEST(FilesDialog, WildcardsOfferTheMatchesAndUnallowedOnesAreRefused) {
  SessionOptions o = TwoFiles();
  o.files["c.bib"] = "";
  ScreenSession s(o);
  s.Type("F3 *.bib<enter>");
  EXPECT_TRUE(OnScreen(s, "a.bib")) << s.Screen();
  EXPECT_TRUE(OnScreen(s, "c.bib"));
  s.Type("<right><right><enter>");
  EXPECT_EQ(Name(s, 3), Shown(Path(s, "c.bib"))) << s.Screen();
  for (const char* typed : {"*x.bib", "refs.*x"}) {
    SCOPED_TRACE(typed);
    s.Type(std::string("4 <esc>") + typed + "<enter>");
    EXPECT_TRUE(OnScreen(s, " Unallowed DOS wildcard! ")) << s.Screen();
    s.Type("<enter>");
    EXPECT_TRUE(OnScreen(s, " BibFile 4: ")) << s.Screen();  // asked again
    s.Type("<esc><enter>");
    EXPECT_EQ(Name(s, 4), "");
  }
}

TEST(FilesDialog, TheOnlyNamedSlotCannotBeErasedAndTheMarkMovesOffAnErasedOne) {
  ScreenSession s(TwoFiles(false));
  s.Type("F <esc><enter>");
  EXPECT_TRUE(OnScreen(s, " You can't erase all files! ")) << s.Screen();
  s.Type("<enter>");
  EXPECT_EQ(Name(s, 1), Shown(Path(s, "a.bib")));
  s.Type("5 b<enter>1 <esc><enter>");  // erasing the current slot moves the mark on
  EXPECT_EQ(Name(s, 1), "");
  EXPECT_EQ(Mark(s, 5), "->");
  s.Type("<enter>");
  EXPECT_EQ(s.ProgramStore().files.current, 5);
  EXPECT_EQ(s.ProgramStore().files.slot[1].name, "");
  EXPECT_NE(s.Row(25).find("b.bib"), std::string::npos) << s.Screen();
}

TEST(FilesDialog, LinkNeedsTwoExistingFilesAndDrawsTheBracket) {
  ScreenSession s(TwoFiles(false));
  s.Type("F2 missing<enter>L");
  EXPECT_EQ(Mark(s, 1), "->");  // one existing file: LINK stays off
  s.Type("3 b<enter>L");
  // The bracket joins the linked rows 5 and 9 and points at the current one.
  EXPECT_EQ(Cells(s, 5, 12, 2), "┌>");
  EXPECT_EQ(Cells(s, 6, 12, 1), "│");
  EXPECT_EQ(Cells(s, 7, 12, 2), "│ ");
  EXPECT_EQ(Cells(s, 9, 12, 2), "└─");
  EXPECT_EQ(s.AttrAt(21, 14), Colour(kDialog2));  // only the dump row can be selected
  s.Type("2<up>");
  EXPECT_EQ(s.AttrAt(21, 14), Colour(kDialog2));
  s.Type("L");  // off again: the mark as before
  EXPECT_EQ(Mark(s, 1), "->");
  EXPECT_EQ(Cells(s, 9, 12, 2), "  ");
  s.Type("L<enter>");
  EXPECT_TRUE(s.ProgramStore().files.link);
  EXPECT_EQ(s.Row(25).find("═+"), 3u) << s.Row(25);
  s.Type("NNNN");  // on from the first linked file into the second
  EXPECT_EQ(TopLine(s), "▲ b1 4 ▲");
}

// The link position always names the file being read: after LINK is
// switched off and on again, and after the linked files changed, the entry
// keeps its place and gets its number in the new order, the bracket points
// at its file, and reading goes on from it.
TEST(FilesDialog, TheLinkPositionStaysWithTheFileBeingRead) {
  struct Case {
    const char* what;
    std::string keys;  // in the dialog, before Enter
    std::string shown, next;
    int markedRow;
  } cases[] = {
      {"off and on", "LL", "▲ b1 4 ▲", "▲ b2 5 ▲", SlotRow(2)},
      {"a file before it changed", "L1 <esc>c<enter>L", "▲ b1 2 ▲", "▲ b2 3 ▲", SlotRow(2)},
      {"a file added behind it", "L3 <esc>c<enter>L", "▲ b1 4 ▲", "▲ b2 5 ▲", SlotRow(2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SessionOptions o = TwoFiles();
    o.files["c.bib"] = BookEntries({"c1"});
    o.args.push_back("/link");
    ScreenSession s(o);
    s.Type("NNNN");
    ASSERT_EQ(TopLine(s), "▲ b1 4 ▲");
    s.Type("F" + c.keys + "<enter>");
    EXPECT_EQ(TopLine(s), c.shown) << s.Screen();
    s.Type("F");
    EXPECT_EQ(Cells(s, c.markedRow, 13, 1), ">") << s.Screen();
    s.Type("<esc>N");
    EXPECT_EQ(TopLine(s), c.next) << s.Screen();
    s.Type("FL<enter>");  // unlinked: the file being read is current
    EXPECT_EQ(TopLine(s), "▲ b2 2 ▲") << s.Screen();
  }
}

// The text of the innermost box (inside the entry window, when it is
// drawn), its lines joined by blanks: a text wrapped at blanks reads as it
// was given.
std::string BoxText(const ScreenSession& s) {
  std::string text;
  for (int r = 1; r <= 25; ++r) {
    const std::string row = s.Row(r);
    std::vector<size_t> bars;
    for (size_t at = row.find("║"); at != std::string::npos; at = row.find("║", at + 1))
      bars.push_back(at);
    if (bars.size() < 2) continue;
    const size_t inner = bars.size() >= 4 ? 1 : 0;
    const size_t first = bars[inner], last = bars[bars.size() - 1 - inner];
    std::string inside = row.substr(first + 3, last - first - 3);
    inside.erase(0, inside.find_first_not_of(' '));
    inside.erase(inside.find_last_not_of(' ') + 1);
    if (inside.empty()) continue;
    text += (text.empty() ? "" : " ") + inside;
  }
  return text;
}

// Two slots naming one file (here through a symbolic link) link it once,
// and say so: its entries are not counted twice.
TEST(FilesDialog, AFileNamedTwiceIsLinkedOnce) {
  for (bool atStart : {true, false}) {
    SCOPED_TRACE(atStart ? "/link" : "the dialog");
    SessionOptions o = TwoFiles();
    o.prepare = [](const std::filesystem::path& dir) {
      std::filesystem::create_symlink(dir / "a.bib", dir / "same.bib");
    };
    o.args.push_back("same.bib");
    if (atStart) o.args.push_back("/link");
    ScreenSession s(o);
    if (!atStart) s.Type("FL");
    const std::string notice =
        Path(s, "same.bib") + " is the same file as " + Path(s, "a.bib") + " - linked once.";
    EXPECT_NE(BoxText(s).find(notice), std::string::npos) << s.Screen();
    s.Type(atStart ? "<enter>" : "<enter><enter>");
    ASSERT_TRUE(s.ProgramStore().files.link);
    EXPECT_EQ(s.ProgramStore().files.linkCount, 2);
    s.Type("MC");
    EXPECT_TRUE(OnScreen(s, " 5 entries found. ")) << s.Screen();
  }
}

TEST(FilesDialog, EscRestoresEverySlotTheDumpNameAndLink) {
  SessionOptions o = TwoFiles();
  o.files["c.bib"] = "";
  o.args.push_back("/d");
  o.args.push_back("out.txt");
  ScreenSession s(o);
  const BibFileTable before = s.ProgramStore().files;
  const std::string dump = Params.dumpFile;
  s.Type("F2 c<enter>3 a<enter>D <esc>other<enter>1 <esc><enter>3CL");
  EXPECT_NE(Name(s, 9), Path(s, "out.txt"));
  s.Type("<esc>");
  EXPECT_FALSE(OnScreen(s, "BibFile 1:"));
  EXPECT_EQ(Params.dumpFile, dump);
  EXPECT_FALSE(s.ProgramStore().files.link);
  EXPECT_EQ(s.ProgramStore().files.current, before.current);
  for (int k = 1; k <= kMaxBibFiles; ++k)
    EXPECT_EQ(s.ProgramStore().files.slot[k].name, before.slot[k].name) << k;
  s.Type("F");
  EXPECT_EQ(Name(s, 1), Shown(Path(s, "a.bib")));
  EXPECT_EQ(Name(s, 2), Shown(Path(s, "b.bib")));
  EXPECT_EQ(Name(s, 9), Shown(Path(s, "out.txt")));
  EXPECT_EQ(Mark(s, 1), "->");
}

TEST(FilesDialog, EnterConfirmsTheCurrentFileAndRefusesAReadOnlyDumpFile) {
  SessionOptions o = TwoFiles(false);
  o.files["locked.txt"] = "";
  o.readOnly = {"locked.txt"};
  ScreenSession s(o);
  s.Type("FD locked.txt<enter>");
  EXPECT_TRUE(OnScreen(s, " File " + Path(s, "locked.txt") + " is ReadOnly! ")) << s.Screen();
  s.Type("<enter><esc>free.txt<enter>");
  EXPECT_EQ(Name(s, 9), Shown(Path(s, "free.txt")));

  s.Type("3C<enter>");  // an empty current slot: its name is asked for
  EXPECT_TRUE(OnScreen(s, " Bib File: ")) << s.Screen();
  s.Type("<enter>");
  EXPECT_TRUE(OnScreen(s, " Current bibfile name can't be empty! ")) << s.Screen();
  s.Type("<enter>new<enter>");
  EXPECT_TRUE(OnScreen(s, " File " + Path(s, "new.bib") + " does not exist. ")) << s.Screen();
  s.Type("C");  // Create
  EXPECT_TRUE(s.FileExists("new.bib"));
  EXPECT_EQ(s.ProgramStore().files.current, 3);
  EXPECT_EQ(s.ProgramStore().files.slot[3].name, Path(s, "new.bib"));
  EXPECT_EQ(Params.dumpFile, Path(s, "free.txt"));
  EXPECT_NE(s.Row(25).find("new.bib"), std::string::npos) << s.Screen();
  EXPECT_EQ(TopLine(s), "▲ ▲");
}

// A slot may name a file that does not exist yet; when a directory has
// taken that name by the time the slot is made current, it is refused
// with a box and its name asked for again.
TEST(FilesDialog, ADirectoryMadeCurrentIsRefusedAndAskedForAgain) {
  ScreenSession s(TwoFiles(false));
  s.Type("F2 sub<enter>");
  std::filesystem::create_directory(s.Dir() / "sub.bib");
  s.Type("2C<enter>");
  EXPECT_TRUE(OnScreen(s, NotRegularFileText(Path(s, "sub.bib")))) << s.Screen();
  s.Type("<enter>");
  EXPECT_TRUE(OnScreen(s, " Bib File: ")) << s.Screen();
  s.Type("<esc>b.bib<enter>C");
  EXPECT_EQ(s.ProgramStore().files.current, 2);
  EXPECT_EQ(s.ProgramStore().files.slot[2].name, Path(s, "b.bib"));
}

TEST(FilesDialog, ClicksSelectMarkEditAndLeave) {
  ScreenSession s(TwoFiles());
  s.Type("F");
  s.Click(7, 16);  // the label of slot 2
  EXPECT_EQ(s.AttrAt(7, 14), Colour(kDialog2));
  EXPECT_EQ(Mark(s, 1), "->");
  s.Click(7, 16);  // again: current
  EXPECT_EQ(Mark(s, 2), "->");
  s.Click(5, 12);  // the mark column of slot 1
  EXPECT_EQ(Mark(s, 1), "->");
  s.Click(9, 30);  // the name of slot 3: edited
  EXPECT_TRUE(OnScreen(s, " BibFile 3: ")) << s.Screen();
  s.Type("c<enter>");
  EXPECT_EQ(Name(s, 3), Shown(Path(s, "c.bib")));
  ASSERT_EQ(Cells(s, 23, 12, 6), "[link]");
  s.Click(23, 14);
  EXPECT_EQ(Cells(s, 23, 12, 8), "[unlink]");
  EXPECT_EQ(Cells(s, 5, 12, 2), "┌>");
  s.Click(23, 14);
  EXPECT_EQ(Cells(s, 23, 12, 8), "[link]══");
  s.Click(3, 13);  // the close button
  EXPECT_FALSE(OnScreen(s, "BibFile 1:"));
  EXPECT_EQ(s.ProgramStore().files.slot[3].name, "");
  s.Type("F2C");
  s.Click(23, 65);  // [ok]
  EXPECT_EQ(s.ProgramStore().files.current, 2);
}

TEST(FilesCommand, ANewDumpNameStartsANewDumpFileAndMayNotBeABibFile) {
  SessionOptions o = TwoFiles();
  o.args.push_back("/d");
  o.args.push_back("out.txt");
  ScreenSession s(o);
  s.Type("NDD");  // Dump current
  EXPECT_TRUE(OnScreen(s, " Dumped entry a1 to ")) << s.Screen();
  s.Type("<enter>");
  EXPECT_TRUE(s.ProgramSession().dumpSettings.fileOpen);
  s.Type("FD <esc>new.txt<enter><enter>");
  EXPECT_EQ(Params.dumpFile, Path(s, "new.txt"));
  EXPECT_FALSE(s.ProgramSession().dumpSettings.fileOpen);
  EXPECT_TRUE(s.ProgramSession().dumpSettings.newName);

  s.Type("FD <esc>b<enter>2C<enter>");  // the dump file is the new current file
  EXPECT_TRUE(OnScreen(s, " BIB file and dump file are the same! ")) << s.Screen();
  s.Type("<enter>");
  EXPECT_TRUE(OnScreen(s, " Dump File: ")) << s.Screen();
  s.Type("<esc>other.txt<enter>");
  EXPECT_EQ(Params.dumpFile, Path(s, "other.txt"));
  EXPECT_NE(s.Row(25).find("b.bib"), std::string::npos) << s.Screen();
}

TEST(FilesCommand, SwitchingFilesAndBackReturnsToTheEntryCurrentInEach) {
  ScreenSession s(TwoFiles());
  s.Type("NNN");
  EXPECT_EQ(TopLine(s), "▲ a3 3 ▲");
  s.Type("F2C<enter>");
  EXPECT_EQ(TopLine(s), "▲ ▲");  // never read yet: no entry
  EXPECT_NE(s.Row(25).find("b.bib"), std::string::npos);
  s.Type("NN");
  EXPECT_EQ(TopLine(s), "▲ b2 2 ▲");
  s.Type("F1C<enter>");
  EXPECT_EQ(TopLine(s), "▲ a3 3 ▲") << s.Screen();
  EXPECT_TRUE(OnScreen(s, "Title a3"));
  EXPECT_NE(s.Row(25).find("a.bib"), std::string::npos);
  s.Type("B");
  EXPECT_EQ(TopLine(s), "▲ a2 2 ▲");
  s.Type("F2C<enter>");
  EXPECT_EQ(TopLine(s), "▲ b2 2 ▲");
  s.Type("N");
  EXPECT_EQ(TopLine(s), "▲ b1 1 ▲");
  s.Type("F<enter>");  // the same file: reading goes on
  EXPECT_EQ(TopLine(s), "▲ b1 1 ▲");
  s.Click(25, 5);  // the file label opens the dialog too
  EXPECT_TRUE(OnScreen(s, "BibFile 1:")) << s.Screen();
  s.Type("1C<enter>");
  EXPECT_EQ(TopLine(s), "▲ a2 2 ▲");
}

TEST(FilesCommand, ASavedEntryMustFitThePatternOfTheReturn) {
  SessionOptions o = TwoFiles();
  o.files["a.bib"] = BookEntries({"a1", "x2", "a3", "x4"});
  ScreenSession s(o);
  s.Type("NN");
  EXPECT_EQ(TopLine(s), "▲ x2 2 ▲");
  s.Type("F2C<enter>");
  Pattern& pattern = s.ProgramSession().pattern;
  pattern = Pattern{};
  pattern.tokens[1] = 1;
  pattern.tokenCount = pattern.termCount = pattern.stackDepth = 1;
  pattern.fieldCounts[1] = 1;
  pattern.fieldLists[1][1] = 0;
  pattern.SetTerm(1, "A");
  pattern.on = true;  // as the pattern editor would leave it
  s.Type("F1C<enter>");
  EXPECT_TRUE(OnScreen(s, " Entry does not fit Pattern - Pattern switched off. ")) << s.Screen();
  s.Type("<enter>");
  EXPECT_FALSE(pattern.on);
  EXPECT_EQ(TopLine(s), "▲ x2 2 ▲");

  s.Type("NF2C<enter>");
  pattern.on = true;
  s.Type("F1C<enter>");  // a3 fits: it is the second entry the pattern accepts
  EXPECT_FALSE(OnScreen(s, "Pattern switched off"));
  EXPECT_EQ(TopLine(s), "▲ a3 2 3 ▲") << s.Screen();
}

// A bibliography of `count` entries k1, k2, ... (about 2.5 MB for 60000), so
// that what reading from its start costs stands out from the reader's blocks.
constexpr int kMany = 60000;
std::string Many(const std::string& label = "k", int count = kMany) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    text += "@misc{" + label + n + ",\n  title = {Title " + label + n + "}\n}\n";
  }
  return text;
}
// Where the header of `label` starts in `text`.
int64_t OffsetOf(const std::string& text, const std::string& label) {
  return static_cast<int64_t>(text.find("@misc{" + label + ","));
}
int64_t BytesRead(const ScreenSession& s) { return s.ProgramStore().reader.BytesRead(); }

// The pattern editor's result: entry names containing `text`, switched on.
void PatternOnName(Pattern& pattern, const std::string& text) {
  pattern = Pattern{};
  pattern.tokens[1] = 1;
  pattern.tokenCount = pattern.termCount = pattern.stackDepth = 1;
  pattern.fieldCounts[1] = 1;
  pattern.fieldLists[1][1] = 0;
  pattern.SetTerm(1, text);
  pattern.on = true;
}

// Back in a large file unchanged on disk, its entry comes from the index
// the file kept in its slot: the bytes read on the way back are a fraction
// of those before the entry. Without the index the screens are the same and
// the reading starts from the beginning. Under a pattern the matchNumber
// comes from the index's counts.
TEST(FilesCommand, ReturningToAnUnchangedFileDoesNotReadItFromTheStart) {
  const std::string a = Many();
  std::vector<int> sevens;  // the entries the pattern "7" accepts
  for (int i = 1; i <= kMany; ++i)
    if (std::to_string(i).find('7') != std::string::npos) sevens.push_back(i);
  const int m = static_cast<int>(sevens.size()) - 3;
  const std::string seventh = std::to_string(sevens[m - 1]);
  struct Case {
    bool pattern;
    std::string go, entry, top, before;
  } cases[] = {
      {false, "GN59990<enter>", "k59990", "▲ k59990 59990 ▲", "▲ k59989 59989 ▲"},
      {true, "GN" + std::to_string(m) + "<enter>", "k" + seventh,
       "▲ k" + seventh + " " + std::to_string(m) + " " + seventh + " ▲",
       "▲ k" + std::to_string(sevens[m - 2]) + " " + std::to_string(m - 1) + " " +
           std::to_string(sevens[m - 2]) + " ▲"},
  };
  for (const Case& c : cases) {
    for (bool index : {true, false}) {
      SCOPED_TRACE(std::string(c.pattern ? "pattern, " : "") + (index ? "index" : "no index"));
      SessionOptions o = TwoFiles();
      o.files["a.bib"] = a;
      o.entryIndex = index;
      ScreenSession s(o);
      if (c.pattern) PatternOnName(s.ProgramSession().pattern, "7");
      s.Type(c.go);
      ASSERT_EQ(TopLine(s), c.top) << s.Screen();
      s.Type("F2C<enter>");
      EXPECT_NE(s.Row(25).find("b.bib"), std::string::npos);
      s.Type("F1C<enter>");
      EXPECT_EQ(TopLine(s), c.top) << s.Screen();
      EXPECT_TRUE(OnScreen(s, "Title " + c.entry));
      EXPECT_EQ(s.ProgramSession().pattern.on, c.pattern);
      const int64_t before = OffsetOf(a, c.entry);
      if (index) {
        EXPECT_LT(BytesRead(s), before / 2);
      } else {
        EXPECT_GE(BytesRead(s), before);
      }
      s.Type("B");  // the index keeps serving the file
      EXPECT_EQ(TopLine(s), c.before) << s.Screen();
      if (index) {
        EXPECT_LT(BytesRead(s), before / 2);
      }
    }
  }
}

// LINK mode reads without an index; when it is switched off again, the
// file that was being read keeps the index it had before.
TEST(FilesCommand, LinkModeReadsWithoutTheIndexAndLeavingItResumesThroughTheFilesOwn) {
  const std::string a = Many();
  const int64_t before = OffsetOf(a, "k59990");
  for (bool index : {true, false}) {
    SCOPED_TRACE(index ? "index" : "no index");
    SessionOptions o = TwoFiles();
    o.files["a.bib"] = a;
    o.entryIndex = index;
    ScreenSession s(o);
    s.Type("GN59990<enter>FL<enter>");
    ASSERT_TRUE(s.ProgramStore().files.link);
    s.Type("GN59990<enter>");
    EXPECT_EQ(TopLine(s), "▲ k59990 59990 ▲") << s.Screen();
    EXPECT_EQ(s.ProgramStore().index.Size(), 0u);
    EXPECT_GE(BytesRead(s), before);
    s.Type("FL<enter>");
    ASSERT_FALSE(s.ProgramStore().files.link);
    EXPECT_EQ(TopLine(s), "▲ k59990 59990 ▲") << s.Screen();
    if (index) {
      EXPECT_LT(BytesRead(s), before / 2);
    } else {
      EXPECT_GE(BytesRead(s), before);
    }
  }
}

// Another program changes the file while the other one is current: however
// little differs (the size, the modification time, or only which file
// stands under the name), the file is read from its start and shows the
// entry with the saved number as it is now, with the index or without it.
TEST(FilesCommand, ReturningToAChangedFileReadsItFromTheStart) {
  namespace fs = std::filesystem;
  const std::string a = Many();
  struct Change {
    const char* what;
    std::string text;
    bool sameTime;    // the new file gets the old modification time
    std::string now;  // the 50000th entry in it
  } changes[] = {
      {"entries added in front", Many("n", 10) + a, false, "k49990"},
      {"the same size, labels changed", Many("m"), false, "m50000"},
      {"the same size and time, another file", Many("m"), true, "m50000"},
  };
  for (const Change& change : changes) {
    for (bool index : {true, false}) {
      SCOPED_TRACE(std::string(change.what) + (index ? ", index" : ", no index"));
      SessionOptions o = TwoFiles();
      o.files["a.bib"] = a;
      o.entryIndex = index;
      ScreenSession s(o);
      s.Type("GN50000<enter>");
      ASSERT_EQ(TopLine(s), "▲ k50000 50000 ▲");
      s.Type("F2C<enter>");
      const fs::path path = s.Dir() / "a.bib";
      const fs::file_time_type time = fs::last_write_time(path);
      usleep(10000);  // a later modification time even on coarse clocks
      const fs::path next = s.Dir() / "a.new";
      std::ofstream(next, std::ios::binary) << change.text;
      if (change.sameTime) fs::last_write_time(next, time);
      fs::rename(next, path);
      s.Type("F1C<enter>");
      const std::string& now = change.now;
      EXPECT_EQ(TopLine(s), "▲ " + now + " 50000 ▲") << s.Screen();
      EXPECT_TRUE(OnScreen(s, "Title " + now));
      EXPECT_GE(BytesRead(s), OffsetOf(change.text, now));
    }
  }
}

}  // namespace
}  // namespace kiplex
