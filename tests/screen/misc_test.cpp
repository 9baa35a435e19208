// The Misc pull-down in the whole program: the about box and its keys,
// counting under a pattern, changing directory, the command shell and the
// suspension (the bibliography file let go of and read again), and Reset.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "book_entries.h"
#include "core/clipboard.h"
#include "core/startup.h"
#include "dump/dump_settings.h"
#include "files/filenames.h"
#include "session.h"

namespace kiplex {
namespace {

// An environment variable set for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv runs, since the pointer getenv returned may not
    // survive the change.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    // A variable that was not set is removed again rather than left empty, since a program can
    // tell the two apart.
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the callers here pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Whether this process holds the file open.
bool HeldOpen(const std::filesystem::path& file) {
  // The links in /proc/self/fd name resolved paths, so the file's path has to be resolved too
  // before the two can be compared. This makes the check specific to Linux.
  const auto target = std::filesystem::weakly_canonical(file);
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    // A descriptor may vanish between the listing and the reading of its link. The failed read
    // then gives an empty path, which matches nothing, instead of throwing.
    std::error_code ignored;
    if (std::filesystem::read_symlink(fd.path(), ignored) == target) return true;
  }
  return false;
}

// Replaces the whole content under the same name. The stream is a temporary, so it is flushed and
// closed when the statement ends and the program's next read finds the new bytes.
void Rewrite(const ScreenSession& s, const std::string& name, const std::string& text) {
  std::ofstream(s.Dir() / name, std::ios::binary | std::ios::trunc) << text;
}

TEST(AboutBox, ShowsTheProgramAndTheMemoryPools) {
  struct Case {
    std::vector<std::string> more;
    std::string xms, ems;
  } cases[] = {
      {{}, "Available XMS memory: 32768K.", "Available EMS memory: 16384K."},
      {{"/noxms"}, "Available XMS memory:   None.", "Available EMS memory: 16384K."},
      {{"/noems"}, "Available XMS memory: 32768K.", "Available EMS memory:   None."},
  };
  for (const Case& c : cases) {
    ScreenSession s(OnFile(BookEntries({"a"}), c.more));
    // The title has 47 characters, which leaves 2 blanks on each side of the 51 inner columns:
    // frame in column 14, blanks in 15 and 16, text from 17.
    s.Type("MA");
    // w = 51: the box from column 14, 53 columns wide, the text centred inside.
    EXPECT_EQ(Cells(s, 6, 17, 47), "Kiplex - An interactive BibTeX database manager") << s.Screen();
    EXPECT_TRUE(OnScreen(s, "Version 1.3b, June 1993"));
    EXPECT_TRUE(OnScreen(s, "Written by Vorell"));
    EXPECT_TRUE(OnScreen(s, c.xms)) << s.Screen();
    EXPECT_TRUE(OnScreen(s, c.ems));
    EXPECT_EQ(Cells(s, 16, 37, 6), "│ Ok │");
  }
}

// With /debug the heap line shows its whole count, however many digits it
// has, inside the box's frame.
TEST(AboutBox, TheHeapLineOfDebugFitsItsBox) {
  ScreenSession s(OnFile(BookEntries({"a"}), {"/debug"}));
  // Enter is pressed until the menu bar stands in row 1, since /debug may put boxes in front of
  // the main screen. The limit of 20 turns a screen that never comes into a failure instead of an
  // endless loop.
  for (int i = 0; i < 20 && s.Row(1).substr(0, 8) != "  Next  "; ++i) s.Type("<enter>");
  s.Type("MA");
  int row = 0;
  for (int r = 1; r <= 25 && row == 0; ++r)
    if (s.Row(r).find("Available conventional heap space: ") != std::string::npos) row = r;
  ASSERT_GT(row, 0) << s.Screen();
  const std::string line = s.Row(row);
  const size_t text = line.find("Available"), end = line.find(" bytes.");
  ASSERT_NE(end, std::string::npos) << line;
  // 35 is the length of "Available conventional heap space: " with its last blank, so the cut
  // holds just the count. Its value depends on the machine, so only its characters are checked.
  const std::string count = line.substr(text + 35, end - text - 35);
  EXPECT_EQ(count.find_first_not_of(" 0123456789"), std::string::npos) << line;
  // The box's frames stand left and right of the line, off its text.
  EXPECT_NE(line.rfind("║", text), std::string::npos) << line;
  // A count too long for the box would push the text over the right frame, and no frame character
  // would follow " bytes." in the row.
  EXPECT_NE(line.find("║", end), std::string::npos) << line;
}

TEST(AboutBox, ClosesOnlyOnEnterEscOTheLetterOrThePressOnTheButton) {
  ScreenSession s(OnFile(BookEntries({"a"})));
  for (const char* close : {"<enter>", "<esc>", "o", "O"}) {
    SCOPED_TRACE(close);
    s.Type("MA");
    // None of these keys may close the box, not even q, which on the main screen asks whether to
    // quit.
    s.Type("x <down>q1");
    EXPECT_TRUE(OnScreen(s, "Written by Vorell")) << s.Screen();
    s.Type(close);
    EXPECT_FALSE(OnScreen(s, "Written by Vorell")) << s.Screen();
  }
  s.Type("MA");
  s.Click(12, 20);  // in the box, off the button
  EXPECT_TRUE(OnScreen(s, "Written by Vorell"));
  // The button's six cells start in column 37, so its last one is column 42; row 17 is the one
  // below its text.
  s.Click(17, 42);  // the button's bottom right corner
  EXPECT_FALSE(OnScreen(s, "Written by Vorell")) << s.Screen();
}

// The pattern, where there is one, is on the entry name "A": of a1, b1, a2, b2 and a3 it accepts
// 3, while without it all 5 count. One and none have wordings of their own.
TEST(CountEntries, CountsWhatThePatternAcceptsAndKeepsTheEntry) {
  struct Case {
    std::string bib;
    bool pattern;
    std::string message;
  } cases[] = {
      {BookEntries({"a1", "b1", "a2", "b2", "a3"}), true, " 3 entries found. "},
      {BookEntries({"a1", "b1", "a2", "b2", "a3"}), false, " 5 entries found. "},
      {BookEntries({"a1", "b1"}), true, " One entry found. "},
      {BookEntries({"b1", "b2"}), true, " No entries found. "},
      {"", false, " No entries found. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    SessionOptions o = OnFile(
        c.bib, c.pattern ? std::vector<std::string>{"/p", "a.ptn"} : std::vector<std::string>{});
    o.files["a.ptn"] = PatternOnEntryName("A");
    ScreenSession s(o);
    s.Type("N");
    // Where no entry matches, Next answers with a box, which would swallow the M and C that follow
    // if it stayed open.
    if (OnScreen(s, " No entry found. ")) s.Type("<enter>");
    const std::string before = TopLine(s);
    s.Type("MC");
    EXPECT_TRUE(OnScreen(s, c.message)) << s.Screen();
    s.Type("<enter>");
    EXPECT_EQ(TopLine(s), before);
  }
  // The count has to read through the file, yet the position must survive it: from b1, the next
  // entry is still a2, number 3.
  ScreenSession s(OnFile(BookEntries({"a1", "b1", "a2"})));
  s.Type("NN");
  s.Type("MC<enter>");
  EXPECT_EQ(TopLine(s), "▲ b1 2 ▲");
  s.Type("N");
  EXPECT_EQ(TopLine(s), "▲ a2 3 ▲");
}

TEST(Validate, ListsTheProblemsAndShowsTheEntryOfTheLineChosen) {
  const std::string bib =
      "@book{a, author={A}, title={T}, publisher={P}, year=1990}\n"
      "@movie{i, title={x}}\n"
      "@book{b, title={T}}\n"
      "@book{c, author={A}, title={Thi\\{'ebaux}, publisher={P}, year=1990}\n";
  // The file has one sound entry, an item of undeclared type, an entry lacking fields and one with
  // a misread brace, so that the last three give one line each, in file order.
  ScreenSession s(OnFile(bib));
  s.Type("N");
  s.Type("MV");
  EXPECT_TRUE(OnScreen(s, "i                     @movie: type not in the configuration"))
      << s.Screen();
  EXPECT_TRUE(OnScreen(s, "b                     missing for book: author, publisher, year"));
  EXPECT_TRUE(
      OnScreen(s, "c                     braces or quotes BibTeX reads otherwise (\\{ \\} \\\")"));
  // The undeclared item cannot be shown; the entry of the next line can.
  s.Type("<enter>");
  EXPECT_TRUE(OnScreen(s, "alltypes = yes")) << s.Screen();
  // The first Enter closes the box and leaves the list on the line of i; one step down is b. It is
  // entry 2 although third in the file, because the @movie item takes no number.
  s.Type("<enter><down><enter>");
  EXPECT_EQ(TopLine(s), "▲ b 2 ▲") << s.Screen();
  // Esc goes back to the entry that was shown.
  s.Type("MV<esc>");
  EXPECT_EQ(TopLine(s), "▲ b 2 ▲");
  EXPECT_FALSE(OnScreen(s, "missing for book"));
}

// Entries are numbered across linked files: a1 and a2 are 1 and 2, b1 and A1 follow as 3 and 4.
// The twin keys stand in different files, so they are found only if both are checked together.
TEST(Validate, LinkedFilesAreReadAsOneAndALineLeadsIntoItsFile) {
  SessionOptions o = OnFile(BookEntries({"a1", "a2"}), {"b.bib", "/link"});
  o.files["b.bib"] = "@misc{b1}\n@misc{A1, note={twin}}\n";
  ScreenSession s(o);
  s.Type("NMV");
  EXPECT_TRUE(OnScreen(s, "A1                    key differs only in case from a1 (entry 1)"))
      << s.Screen();
  // The book entries lack author, publisher and year: two lines before it.
  s.Type("<down><down><enter>");
  EXPECT_EQ(TopLine(s), "▲ A1 4 ▲") << s.Screen();
  EXPECT_TRUE(OnScreen(s, "twin"));
}

// Validate also lists entries the pattern rejects, here b1. Going to one has to switch the pattern
// off, and it stays off: the next N shows a2 with its entry number alone, where a1 had a match
// number as well.
TEST(Validate, AChosenEntryThePatternHidesIsShownWithThePatternOff) {
  SessionOptions o = OnFile(BookEntries({"a1", "b1", "a2"}), {"/p", "a.ptn"});
  o.files["a.ptn"] = PatternOnEntryName("A");
  ScreenSession s(o);
  s.Type("N");
  ASSERT_EQ(TopLine(s), "▲ a1 1 1 ▲") << s.Screen();  // match and entry number
  s.Type("MV<down><enter>");                          // b1's line
  EXPECT_EQ(TopLine(s), "▲ b1 2 ▲") << s.Screen();
  s.Type("N");
  EXPECT_EQ(TopLine(s), "▲ a2 3 ▲") << s.Screen();
}

TEST(Validate, PagesOfTwentyLinesAndACleanFile) {
  {
    std::string bib;
    // Every entry lacks the same fields and gives one line, so line k belongs to entry k and the
    // 25 lines need two pages.
    for (int k = 1; k <= 25; ++k) bib += "@book{k" + std::to_string(k) + ", title={T}}\n";
    ScreenSession s(OnFile(bib));
    s.Type("NMV");
    EXPECT_TRUE(OnScreen(s, "(1 to 20)")) << s.Screen();
    s.Type("<pgdn>");
    EXPECT_TRUE(OnScreen(s, "(21 to 25)")) << s.Screen();
    s.Type("<down><down><enter>");
    EXPECT_EQ(TopLine(s), "▲ k23 23 ▲");
  }

  // Neither @misc entry counts as a problem, though the second has no fields at all.
  ScreenSession clean(OnFile("@misc{m, note={n}}\n@misc{n}\n"));
  clean.Type("NMV");
  EXPECT_TRUE(OnScreen(clean, " No problems found in 2 entries. ")) << clean.Screen();
}

TEST(CountEntries, ThenSaysHowManyItemsOfUndeclaredTypesItDoesNotShow) {
  struct Case {
    std::string bib, message;
  } cases[] = {
      {"@movie{i1,}\n@misc{m}\n@foo(f1,)\n @Movie{i2,}\n@string{s={x}}\n",
       " 3 items of types not in the configuration (movie 2, foo 1). "},
      {"@misc{m}\n@foo{f,}\n", " One item of a type not in the configuration (foo 1). "},
      {"@misc{m}\n@typenumberone{a,}\n@typenumbertwo{a,}\n@typenumberthree{a,}\n"
       "@typenumberfour{a,}\n@typenumberfive{a,}\n@typenumberfour{b,}\n",
       " 6 items of types not in the configuration (typenumberfour 2, ...). "},
  };
  // Type names are counted without regard to case, so @movie and @Movie make 2, and @string is
  // left out. In the last case the type found most often is named first, though it comes fourth in
  // the file, and dots stand for the others.
  for (const Case& c : cases) {
    ScreenSession s(OnFile(c.bib));
    s.Type("NMC");
    EXPECT_TRUE(OnScreen(s, " One entry found. ")) << s.Screen();
    s.Type("<enter>");
    EXPECT_TRUE(OnScreen(s, c.message)) << s.Screen();
    s.Type("<enter>");
    EXPECT_EQ(TopLine(s), "▲ m 1 ▲");
  }
  // A @comment is no item of an undeclared type, so no second box follows the count.
  ScreenSession s(OnFile("@misc{m}\n@comment{c}\n"));
  s.Type("NMC<enter>");
  EXPECT_FALSE(OnScreen(s, "configuration")) << s.Screen();
}

TEST(ChangeDir, ChangesTheDirectoryAndReportsWhatStandsInTheWay) {
  SessionOptions o = OnFile(BookEntries({"a1", "a2"}));
  // The file in sub makes that directory exist, while plain is an ordinary file and so must be
  // refused as a target.
  o.files["sub/keep"] = "";
  o.files["plain"] = "";
  ScreenSession s(o);
  const std::string home = s.Dir().string();
  s.Type("MH");
  EXPECT_EQ(Cells(s, 11, 15, 12), " Change to: ");
  EXPECT_TRUE(OnScreen(s, " Change to: " + home + " ")) << s.Screen();
  // Esc clears the offered directory, so Enter sends an empty answer.
  s.Type("<esc><enter>");  // an empty answer changes nothing
  EXPECT_FALSE(OnScreen(s, " Change to: "));
  // ExpandPath of an empty name gives the current directory, which is how this test sees whether
  // it changed.
  EXPECT_EQ(ExpandPath(""), home);

  s.Type("MH<enter>");  // the current directory itself
  EXPECT_FALSE(OnScreen(s, " Change to: ")) << s.Screen();

  struct Refusal {
    std::string answer, message;
  } refusals[] = {
      {"missing", " Path \"missing\" not found! "},
      {"plain", " Path \"plain\" not found! "},
  };
  for (const Refusal& r : refusals) {
    // The wrong answer is offered for correction, so each round must end with Esc and Enter or the
    // question would still be open when the next one types its keys.
    s.Type("MH<esc>" + r.answer + "<enter>");
    EXPECT_TRUE(OnScreen(s, r.message)) << s.Screen();
    s.Type("<enter>");
    // The question again, with the answer as typed.
    EXPECT_TRUE(OnScreen(s, " Change to: " + r.answer + " ")) << s.Screen();
    s.Type("<esc><enter>");
    EXPECT_EQ(ExpandPath(""), home);
  }

  s.Type("MH<esc>sub<enter>");
  EXPECT_FALSE(OnScreen(s, " Change to: "));
  EXPECT_EQ(ExpandPath(""), home + "/sub");
  s.Type("NN");  // the bibliography file is held by its full name
  EXPECT_EQ(TopLine(s), "▲ a2 2 ▲");
}

// The command interpreter is a script here: it records whether the program
// still held the bibliography file and then edits it.
TEST(DosShell, LetsGoOfTheFileAndShowsTheEntryWithTheSameNumberAfterwards) {
  // The process number in the name keeps test runs going on at the same time from overwriting each
  // other's script.
  const auto script =
      std::filesystem::temp_directory_path() / ("kiplex-shell-" + std::to_string(getpid()) + ".sh");
  // $PPID is the process that started the script, so its descriptor list shows what the program
  // still holds. A held file would put "held" before "ran" in shell.log.
  std::ofstream(script) << "#!/bin/sh\n"
                           "ls -l /proc/$PPID/fd | grep -q refs.bib && echo held > shell.log\n"
                           "echo ran >> shell.log\n"
                           "sed -i 's/b2/renamed/' refs.bib\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  // The variable is set before the session exists, because the program looks for an interpreter at
  // its start, and it is restored only after the session is destroyed.
  ScopedEnv comspec("COMSPEC", script.string());
  ScreenSession s(OnFile(BookEntries({"a1", "b2", "c3"})));
  s.Type("NN");
  EXPECT_EQ(TopLine(s), "▲ b2 2 ▲");
  s.Type("MD");
  EXPECT_EQ(s.ReadFile("shell.log"), "ran\n");
  // The entry is found again by number, not by key: b2 no longer exists, and entry 2 is now called
  // renamed.
  EXPECT_EQ(TopLine(s), "▲ renamed 2 ▲") << s.Screen();
  EXPECT_TRUE(OnScreen(s, "Title renamed"));
  EXPECT_EQ(s.Row(1).substr(0, 8), "  Next  ");
  s.Type("N");
  EXPECT_EQ(TopLine(s), "▲ c3 3 ▲");
  std::filesystem::remove(script);
}

TEST(DosShell, ADumpFileGoneMeanwhileIsMadeAnewByTheNextDump) {
  const auto script = std::filesystem::temp_directory_path() /
                      ("kiplex-shell-rm-" + std::to_string(getpid()) + ".sh");
  std::ofstream(script) << "#!/bin/sh\nrm out.txt\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  ScopedEnv comspec("COMSPEC", script.string());
  ScreenSession s(OnFile(BookEntries({"a1", "b2"}), {"/d", "out.txt"}));
  // This first dump creates out.txt and leaves it marked as open, the state the shell command then
  // makes untrue by deleting the file.
  s.Type("NDD<enter>");
  EXPECT_TRUE(s.ProgramSession().dumpSettings.fileOpen);
  s.Type("MD");
  EXPECT_FALSE(s.FileExists("out.txt"));
  EXPECT_FALSE(s.ProgramSession().dumpSettings.fileOpen);
  // N moves on to b2 first, so the new file must hold that entry.
  s.Type("NDD");  // created again, without a question
  EXPECT_TRUE(OnScreen(s, " Dumped entry b2 to ")) << s.Screen();
  EXPECT_NE(s.ReadFile("out.txt").find("@book{b2,"), std::string::npos) << s.ReadFile("out.txt");
  std::filesystem::remove(script);
}

TEST(DosShell, WithoutACommandInterpreterIsRefused) {
  // All three variables are overridden so that the interpreter of the machine running the test
  // cannot be found instead.
  ScopedEnv comspec("COMSPEC", ""), shell("SHELL", ""), path("PATH", "/nonexistent");
  ScreenSession s(OnFile(BookEntries({"a1"})));
  EXPECT_TRUE(OnScreen(s, " Can't find a command interpreter - set COMSPEC appropriately! "));
  // Enter closes the start message, and the shell item then gives a refusal of its own; the
  // program itself stays usable.
  s.Type("<enter>NMD");
  EXPECT_TRUE(OnScreen(s, " Couldn't find command interpreter - shelling disabled ")) << s.Screen();
  s.Type("<enter>");
  EXPECT_EQ(TopLine(s), "▲ a1 1 ▲");
}

TEST(DosShell, AnInterpreterThatCannotStartSaysWhy) {
  const auto plain =
      std::filesystem::temp_directory_path() / ("kiplex-not-a-program-" + std::to_string(getpid()));
  std::ofstream(plain) << "text\n";  // no execute permission
  const struct {
    const char* what;
    std::string comspec, reason;
  } cases[] = {
      {"missing", "/nonexistent/sh", "No such file or directory"},
      {"not a program", plain.string(), "Permission denied"},
  };
  // Both paths are set, so the start goes without complaint and the failure shows only when the
  // shell is run. The reason is the system's own error text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnv comspec("COMSPEC", c.comspec);
    ScreenSession s(OnFile(BookEntries({"a1", "b2"})));
    s.Type("NNMD");
    EXPECT_TRUE(OnScreen(s, " Can't start " + c.comspec + ": " + c.reason + " ")) << s.Screen();
    s.Type("<enter>");
    EXPECT_EQ(TopLine(s), "▲ b2 2 ▲");
  }
  std::filesystem::remove(plain);
}

TEST(Suspend, HoldsNoFileUntilResumedAndFindsTheEntryByNumber) {
  ScreenSession s(OnFile(BookEntries({"a1", "b2", "c3"})));
  const auto bib = s.Dir() / "refs.bib";
  s.Type("NN");
  // The file must be seen as held here first, or the check during the suspension would also pass
  // if HeldOpen found nothing at all.
  EXPECT_TRUE(HeldOpen(bib));
  s.Type("MS");
  EXPECT_TRUE(OnScreen(s, " Program supended... ")) << s.Screen();
  EXPECT_TRUE(OnScreen(s, "Resume"));
  EXPECT_FALSE(HeldOpen(bib));
  s.Type("<esc>");  // does nothing
  EXPECT_TRUE(OnScreen(s, " Program supended... "));
  // The file is replaced while the program holds nothing of it. No old key is left, so y2 can be
  // reached only by its number 2.
  Rewrite(s, "refs.bib", BookEntries({"x1", "y2", "z3"}));
  s.Type("<enter>");
  EXPECT_FALSE(OnScreen(s, " Program supended... "));
  EXPECT_TRUE(HeldOpen(bib));
  EXPECT_EQ(TopLine(s), "▲ y2 2 ▲") << s.Screen();
  // The letter r resumes as Enter does, and with the file unchanged the same entry comes back.
  s.Type("MSr");
  EXPECT_EQ(TopLine(s), "▲ y2 2 ▲") << s.Screen();
}

TEST(Reset, EmptiesTheClipboardAndSwitchesThePatternOff) {
  ScreenSession s(OnFile(BookEntries({"a1", "b2", "c3"})));
  s.Type("NNEO");  // cOpy
  EXPECT_FALSE(ClipboardEmpty(s.ProgramSession().clipboard));
  // Only the flag is set, to have something for Reset to switch off; no pattern was loaded from
  // the command line that Reset could bring back.
  s.ProgramSession().pattern.on = true;  // as the pattern editor would leave it
  s.Type("MR");
  EXPECT_TRUE(ClipboardEmpty(s.ProgramSession().clipboard));
  EXPECT_FALSE(s.ProgramSession().pattern.on);
  EXPECT_EQ(TopLine(s), "▲ ▲");  // no current entry until the next Next
  EXPECT_EQ(s.Row(1).substr(0, 8), "  Next  ");
  EXPECT_NE(s.Row(25).find("refs.bib"), std::string::npos) << s.Screen();
  // The position is forgotten too: before Reset b2 was shown, and Next now starts at entry 1
  // rather than going on to c3.
  s.Type("N");
  EXPECT_EQ(TopLine(s), "▲ a1 1 ▲");
  s.Type("EP");
  EXPECT_TRUE(OnScreen(s, " Clipboard is empty! ")) << s.Screen();
}

// The files of the command line are those found at start, whatever
// directory was chosen since; the chosen one stays current.
TEST(Reset, ReopensTheStartFilesAfterAChangeOfDirectory) {
  SessionOptions o = OnFile(BookEntries({"a1", "b2"}), {"/p", "a.ptn"});
  o.files["a.ptn"] = PatternOnEntryName("B");
  o.files["sub/keep"] = "";
  ScreenSession s(o);
  const std::string home = s.Dir().string();
  s.Type("MH<esc>sub<enter>");
  ASSERT_EQ(ExpandPath(""), home + "/sub");
  s.Type("MR");
  EXPECT_FALSE(OnScreen(s, "does not exist")) << s.Screen();
  // A relative name would now be looked up in sub, so the file would be reported missing or made
  // there anew. Neither may happen, because the name was made full at the start.
  EXPECT_FALSE(s.FileExists("sub/refs.bib"));
  EXPECT_EQ(s.ProgramStore().files.currentName, home + "/refs.bib");
  EXPECT_EQ(ExpandPath(""), home + "/sub");
  s.Type("N");
  // The numbers are match and entry: b2 is the first entry the pattern accepts and the second in
  // the file.
  EXPECT_EQ(TopLine(s), "▲ b2 1 2 ▲") << s.Screen();  // the pattern file too
}

TEST(Reset, LoadsThePatternFileOfTheCommandLineAgain) {
  SessionOptions o = OnFile(BookEntries({"a1", "b2", "a3"}), {"/p", "a.ptn"});
  o.files["a.ptn"] = PatternOnEntryName("A");
  ScreenSession s(o);
  s.Type("NN");
  EXPECT_EQ(TopLine(s), "▲ a3 2 3 ▲");
  // With the flag off by hand, only loading a.ptn again can explain a3 as match 2 and entry 3;
  // without a pattern the second Next would stop at b2.
  s.ProgramSession().pattern.on = false;
  s.Type("MRNN");
  EXPECT_TRUE(s.ProgramSession().pattern.on);
  EXPECT_EQ(TopLine(s), "▲ a3 2 3 ▲");
}

}  // namespace
}  // namespace kiplex
