// Start-up as the user meets it: fatal errors after the first pass in an
// error box and exit code 1, the error boxes after which the program goes
// on, the bibliography file names of the command line and the question for
// one, the aux file switched off, and the debug report.
#include "core/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "config/parameters.h"
#include "session.h"
#include "store/aux_file.h"
#include "store/bibfiles.h"
#include "text/text.h"
#include "tui/colours.h"
#include "tui/input.h"
#include "tui/screen.h"

namespace kiplex {
namespace {

// A small configuration; `parameters` and `sections` are added to it.
std::string Config(const std::string& parameters = "", const std::string& sections = "") {
  // The added parameters follow the fixed auxdir line, so an auxdir among them comes second, and
  // the tests that pass one see that later value take effect. A newline is put after `parameters`,
  // but `sections` has to end with its own, because \showformat follows it directly.
  return "\\parameters{\nversion = 1.3b\nauxdir = [bibdir]\n" + parameters + "\n}\n" +
         "\\fields{\nauthor\ntitle\n}\n\\entrytypes{\nbook{author, <title>}\n}\n" + sections +
         "\\showformat{\n<<author>>\n}\nend\n";
}

// One entry on one line. Tests also compare a file with these exact bytes to see that start-up
// wrote nothing to it.
const char kBook[] = "@book{a, author = {A}}\n";

// a.bib and b.bib exist in each session made here, so a test that wants a missing file has to use
// another name, such as gone.bib. Tests may add further files to the result before they start the
// session.
SessionOptions With(std::vector<std::string> args, std::string config = Config()) {
  SessionOptions o;
  o.config = std::move(config);
  o.files["a.bib"] = kBook;
  o.files["b.bib"] = kBook;
  o.args = std::move(args);
  return o;
}

// Looks at the menu bar alone, so a box over the rows below goes unnoticed. Its eight cells are
// ASCII, which lets bytes stand for columns here.
bool MainScreen(ScreenSession& s) { return s.Row(1).substr(0, 8) == "  Next  " && !s.Ended(); }

// The attribute under the first cell of `text` on the screen; 0 when the
// text is not shown.
uint8_t AttrOfText(ScreenSession& s, const std::string& text) {
  for (int r = 1; r <= kScreenRows; ++r) {
    const std::string row = s.Row(r);
    const size_t at = row.find(text);
    // `at` counts bytes while AttrAt wants a column from 1. With the text right after a leading
    // "│", `at` is 3, the prefix is one cell wide and the column is 2.
    if (at != std::string::npos) return s.AttrAt(r, TextWidth(row.substr(0, at)) + 1);
  }
  return 0;
}

// The slot names as start-up filled them, relative to the session's directory.
std::vector<std::string> Slots(ScreenSession& s) {
  std::vector<std::string> names;
  // The slash at the end keeps a directory whose name merely starts the same from being cut off.
  const std::string dir = s.Dir().string() + "/";
  // Slots count from 1. An empty slot between filled ones stays in the result as "", while the
  // empty ones at the end are dropped, so expected lists name the slots up to the last filled one.
  for (int k = 1; k <= kMaxBibFiles; ++k) {
    std::string name = s.ProgramStore().files.slot[k].name;
    if (name.compare(0, dir.size(), dir) == 0) name = name.substr(dir.size());
    names.push_back(name);
  }
  while (!names.empty() && names.back().empty()) names.pop_back();
  return names;
}

TEST(StartUp, FatalErrorsAfterTheFirstPassShowAnErrorBoxAndEndWithCodeOne) {
  // A valid display section, so that the first two cases fail for the part they leave out and not
  // for this one.
  const std::string shown = "\\showformat{\n<<author>>\n}\n";
  const struct {
    SessionOptions options;
    // "<enter>" gives the question for a name an empty answer; "<right><right><enter>" moves from
    // "New name" past "Create" to "Abort".
    std::string keys;  // typed before the box shows
    std::string text;
  } cases[] = {
      {With({"a.bib"}, "\\parameters{\nversion = 1.3b\n}\n" + shown + "end\n"), "",
       " No fields defined in the configuration file! "},
      {With({"a.bib"},
            "\\parameters{\nversion = 1.3b\n}\n\\fields{\nauthor\n}\n" + shown + "end\n"),
       "", " No entry types defined in the configuration file! "},
      {With({"a.bib"},
            "\\parameters{\nversion = "
            "1.3b\n}\n\\fields{\nauthor\n}\n\\entrytypes{\nbook{author}\n}\nend\n"),
       "", " \"ShowFormat\" environment missing in .CFG file! "},
      {With({}), "<enter>", " No bibliography files to process! "},
      {With({"gone.bib"}), "<right><right><enter>", " No bibliography files to process! "},
  };
  for (const auto& c : cases) {
    ScreenSession s(c.options);
    s.Type(c.keys);
    EXPECT_EQ(AttrOfText(s, c.text), Colour(kError1)) << c.text << "\n" << s.Screen();
    ASSERT_FALSE(s.Ended()) << c.text;
    EXPECT_TRUE(s.Terminal().Active()) << c.text;  // the box comes before shutdown
    s.Type("<enter>");
    EXPECT_TRUE(s.Ended()) << c.text;
    EXPECT_EQ(s.ExitCode(), 1) << c.text;
    EXPECT_FALSE(s.Terminal().Active()) << c.text;
    EXPECT_EQ(s.ReadFile("a.bib"), kBook);
  }
}

// Blanks and UTF-8 letters are ordinary in Linux names, in the file's own
// name and in its directory's, where its aux file goes too.
TEST(StartUp, NamesWithBlanksAndUtf8LettersAreOpened) {
  SessionOptions options = With({"café refs.bib"});
  // File keys are relative to the session's directory, while the program runs in workDir and so
  // gets the bare name. Slots() shows the path from the session's directory again.
  options.files["my réfs/café refs.bib"] = "@book{a,\n  author = {A}\n}\n";
  options.workDir = "my réfs";
  ScreenSession s(options);
  ASSERT_TRUE(MainScreen(s)) << s.Screen();
  EXPECT_EQ(Slots(s), (std::vector<std::string>{"my réfs/café refs.bib"}));
  s.Type("N");
  EXPECT_EQ(TopLine(s), "▲ a 1 ▲") << s.Screen();
  // Cuts the entry and answers the question with Y. It was all the file held, so an empty file
  // remains.
  s.Type("ECY");  // saved through an aux file in that directory
  EXPECT_EQ(s.ReadFile("my réfs/café refs.bib"), "") << s.Screen();
}

TEST(StartUp, AfterTheseErrorBoxesStartUpGoesOn) {
  // An empty text means that start-up must reach the main screen without a box. In the two dump
  // file error cases Params.dumpFile ends up empty, even where the configuration had set
  // other.bib: a faulty option does not fall back to the configured name.
  const struct {
    SessionOptions options;
    std::string text;  // "" for none
    std::function<void(ScreenSession&)> check;
  } cases[] = {
      {With({"a.bib"}, Config("checkduplicate = yes\nauxnames = aux.tmp, nodir/names.tmp")),
       " Can't write to 2nd \"auxname\" - CheckDuplicate deactivated ",
       [](ScreenSession&) { EXPECT_FALSE(Params.checkDuplicate); }},
      {With({"a.bib"}, Config("checkduplicate = yes\nauxnames = aux.tmp, names.tmp")), "",
       [](ScreenSession& s) {
         // With both names writable the check stays on, and trying the second name leaves no file
         // behind.
         EXPECT_TRUE(Params.checkDuplicate);
         EXPECT_FALSE(s.FileExists("names.tmp"));
       }},
      {With({"/d", " ", "a.bib"}), " Error in command line - /d not followed by file name! ",
       [](ScreenSession&) { EXPECT_EQ(Params.dumpFile, ""); }},
      {With({"a.bib", "-d", "a*b"}, Config("dumpfile = other.bib")),
       " Error in command line - Illegal DumpFile name! ",
       [](ScreenSession&) { EXPECT_EQ(Params.dumpFile, ""); }},
      {With({"a.bib", "/d", "out"}, Config("dumpfile = other.bib")), "",
       [](ScreenSession& s) {
         // The command line wins over the configured other.bib, and "out" gets the extension and
         // the full path of the working directory.
         EXPECT_EQ(Params.dumpFile, s.Dir().string() + "/out.bib");
         EXPECT_FALSE(s.FileExists("out.bib"));  // opened by the first dump only
       }},
  };
  for (const auto& c : cases) {
    ScreenSession s(c.options);
    if (!c.text.empty()) {
      EXPECT_EQ(AttrOfText(s, c.text), Colour(kError1)) << c.text << "\n" << s.Screen();
      // Start-up waits in the box; the main screen comes once it is closed.
      s.Type("<enter>");
    }
    ASSERT_TRUE(MainScreen(s)) << c.text << "\n" << s.Screen();
    c.check(s);
  }
}

// Sets environment variables for one test and puts them back.
class Environment {
 public:
  void Set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    // The old value is copied before setenv runs, since that call may invalidate the pointer
    // getenv returned. `had` tells an unset variable from an empty one.
    saved_.push_back({name, old != nullptr, old ? old : ""});
    setenv(name, value.c_str(), 1);
  }
  void Unset(const char* name) {
    // Goes through Set so that the old value is saved for the destructor.
    Set(name, "");
    unsetenv(name);
  }
  // Undoes the changes last to first, so a variable changed twice gets its first value back:
  // unset, then "1", then "2" is restored to "1" and then unset. Declare an Environment before the
  // session, so that the session is destroyed first and the variables do not change under a
  // running program.
  ~Environment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->had) setenv(it->name.c_str(), it->value.c_str(), 1);
      else unsetenv(it->name.c_str());
    }
  }

 private:
  struct Saved {
    std::string name;
    bool had;
    std::string value;
  };
  std::vector<Saved> saved_;
};

TEST(StartUp, TheCommandInterpreterIsComspecThenShellThenShOnPath) {
  const std::string box = " Can't find a command interpreter - set COMSPEC appropriately! ";
  {
    Environment env;
    // The blank belongs to the path: the value is taken whole and not split into a command and its
    // arguments.
    env.Set("COMSPEC", "/opt/my shell");
    env.Set("SHELL", "/bin/other");
    ScreenSession s(With({"a.bib"}));
    EXPECT_TRUE(MainScreen(s)) << s.Screen();
    EXPECT_EQ(s.ProgramSession().startup.comspec, "/opt/my shell");
  }
  {
    Environment env;
    // COMSPEC has to be gone here, as it would win over SHELL.
    env.Unset("COMSPEC");
    env.Set("SHELL", "/bin/other");
    ScreenSession s(With({"a.bib"}));
    EXPECT_EQ(s.ProgramSession().startup.comspec, "/bin/other");
  }
  {
    Environment env;
    // 112 characters: 5 for "/opt/", 100 for the x's and 7 for "/bin/sh".
    const std::string longPath = "/opt/" + std::string(100, 'x') + "/bin/sh";
    env.Set("COMSPEC", longPath);
    ScreenSession s(With({"a.bib"}));
    EXPECT_EQ(s.ProgramSession().startup.comspec, longPath);  // a cut path would name no program
  }
  // An "sh" in the current directory is not one found on PATH.
  SessionOptions here = With({"a.bib"});
  // This one is the decoy in the working directory; the one in tools is what the search along PATH
  // should find.
  here.files["sh"] = "";
  here.files["tools/sh"] = "";
  {
    Environment env;
    env.Unset("COMSPEC");
    env.Unset("SHELL");
    // The relative entry "tools" is taken from the working directory, and the result is stored as
    // a full path.
    env.Set("PATH", "/nonexistent:tools");
    ScreenSession s(here);
    EXPECT_EQ(s.ProgramSession().startup.comspec, s.Dir().string() + "/tools/sh");
  }
  {
    Environment env;
    env.Unset("COMSPEC");
    env.Unset("SHELL");
    // No directory on PATH holds an sh now, and the decoy still does not count. The box is a
    // warning: start-up goes on with an empty interpreter.
    env.Set("PATH", "/nonexistent");
    ScreenSession s(here);
    EXPECT_EQ(AttrOfText(s, box), Colour(kError1)) << s.Screen();
    s.Type("<enter>");
    EXPECT_TRUE(MainScreen(s)) << s.Screen();
    EXPECT_EQ(s.ProgramSession().startup.comspec, "");
  }
}

TEST(StartUp, FileNamesAreTheWordsThatAreNoOptionsAndNoOptionValues) {
  // /mono and /readonly take no value, so the word after them is a file name, whereas the word
  // after /d is its value and fills no slot. Of nine names the first eight are kept and the ninth
  // is dropped without a message.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> slots;
  } cases[] = {
      {{"/mono", "a.bib", "b.bib"}, {"a.bib", "b.bib"}},
      {{"/readonly", "a.bib"}, {"a.bib"}},
      {{"a.bib", "b.bib", "/mono"}, {"a.bib", "b.bib"}},
      {{"/d", "out.bib", "b"}, {"b.bib"}},
      {{"1", "2", "3", "4", "5", "6", "7", "8", "a.bib"},
       {"1.bib", "2.bib", "3.bib", "4.bib", "5.bib", "6.bib", "7.bib", "8.bib"}},
  };
  for (const auto& c : cases) {
    SessionOptions options = With(c.args);
    for (const char* n : {"1", "2", "3", "4", "5", "6", "7", "8"})
      options.files[std::string(n) + ".bib"] = kBook;
    ScreenSession s(options);
    ASSERT_TRUE(MainScreen(s)) << s.Screen();  // no question, no message
    EXPECT_EQ(Slots(s), c.slots) << c.args[0];
    EXPECT_EQ(s.ProgramStore().files.current, 1);
  }
  ScreenSession s(With({"a.bib", "b.bib", "/mono"}));
  // The switch counts although it stands after the file names.
  EXPECT_FALSE(ColourMode);
}

// The first name gets the existence check; the ones after it are resolved
// along TexInputs and kept even when missing.
TEST(StartUp, NamesAfterTheCurrentFileAreResolvedWithoutTheCheck) {
  // "a" lies in the working directory and "c" is found in lib through TexInputs. "missing" is
  // found nowhere and keeps a name in the working directory, without a question and without being
  // created.
  SessionOptions options = With({"a", "c", "missing"}, Config("texinputs = lib"));
  options.files["lib/c.bib"] = kBook;
  ScreenSession s(options);
  ASSERT_TRUE(MainScreen(s)) << s.Screen();
  EXPECT_EQ(Slots(s), (std::vector<std::string>{"a.bib", "lib/c.bib", "missing.bib"}));
  EXPECT_FALSE(s.FileExists("missing.bib"));
}

TEST(StartUp, LinkModeNeedsTwoExistingFiles) {
  {
    ScreenSession s(With({"a.bib", "gone.bib", "b.bib", "/link"}));
    ASSERT_TRUE(MainScreen(s)) << s.Screen();
    EXPECT_TRUE(s.ProgramStore().files.link);
    EXPECT_EQ(s.ProgramStore().files.linkCount, 2);
    // linkOrder counts from 1 and holds slot numbers. The missing gone.bib keeps slot 2 but is
    // left out of the links, so the order is 1, 3.
    EXPECT_EQ(s.ProgramStore().files.linkOrder[1], 1);
    EXPECT_EQ(s.ProgramStore().files.linkOrder[2], 3);
  }
  // One existing file is too few: link mode is off and start-up still reaches the main screen.
  ScreenSession s(With({"a.bib", "gone.bib", "-LINKED"}));
  ASSERT_TRUE(MainScreen(s)) << s.Screen();
  EXPECT_FALSE(s.ProgramStore().files.link);
}

// Wildcards pass the command line's check; the pattern file is then looked
// for like any typed name.
TEST(StartUp, APatternNameWithWildcardsIsNoCommandLineError) {
  // The main screen is not asserted, since the search for the pattern file may end in a message of
  // its own; what must not appear is the command line error.
  ScreenSession s(With({"a.bib", "/p", "p*?.ptn"}));
  EXPECT_FALSE(s.Ended());
  EXPECT_EQ(s.Screen().find("Error in command line"), std::string::npos) << s.Screen();
}

TEST(StartUp, AMissingFirstFileCanBeCreated) {
  ScreenSession s(With({"gone.bib", "b.bib"}));
  const std::string text = " File " + s.Dir().string() + "/gone.bib does not exist. ";
  EXPECT_EQ(AttrOfText(s, text), Colour(kMessage1)) << s.Screen();
  for (const char* button : {"│ New name │", "│ Create │", "│ Abort │"})
    EXPECT_NE(s.Screen().find(button), std::string::npos) << button << "\n" << s.Screen();
  // "New name" is selected at first, so one step to the right reaches "Create". The file is made
  // empty and stays the current one.
  s.Type("<right><enter>");
  ASSERT_TRUE(MainScreen(s)) << s.Screen();
  EXPECT_EQ(s.ReadFile("gone.bib"), "");
  EXPECT_EQ(s.ProgramStore().files.current, 1);
  EXPECT_EQ(Slots(s), (std::vector<std::string>{"gone.bib", "b.bib"}));
}

TEST(StartUp, AbortingTheFirstFileMakesTheNextOneCurrent) {
  ScreenSession s(With({"gone", "b.bib"}));
  s.Type("<right><right><enter>");
  ASSERT_TRUE(MainScreen(s)) << s.Screen();
  // The aborted name keeps slot 1 with its extension added, so b.bib is current as number 2 and
  // does not move up.
  EXPECT_EQ(s.ProgramStore().files.current, 2);
  EXPECT_EQ(Slots(s), (std::vector<std::string>{"gone.bib", "b.bib"}));
  EXPECT_FALSE(s.FileExists("gone.bib"));
}

TEST(StartUp, NewNameAsksAgainPresetWithTheName) {
  ScreenSession s(With({"gone.bib"}));
  s.Type("<enter>");  // "New name"
  EXPECT_NE(s.Row(11).find(" Bib File: gone.bib "), std::string::npos) << s.Screen();
  // Esc empties the preset field and leaves the question open, so the answer is just "a".
  s.Type("<esc>a<enter>");
  ASSERT_TRUE(MainScreen(s)) << s.Screen();
  EXPECT_EQ(Slots(s), (std::vector<std::string>{"a.bib"}));
}

// A FIFO, a device or a directory is never opened as the bibliography file:
// reading a FIFO would hang and a device or directory holds no entries.
class NotRegularFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into its argument, which therefore has to be a writable array.
    char tmpl[] = "/tmp/kfifo-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    // All three names end in .bib, so it is the kind of file that gets them refused and not the
    // name.
    fifo = dir + "/p.bib";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir + "/d.bib");
    device = dir + "/null.bib";
    // A link to the device, so the check has to look at what the name leads to and not at the link
    // itself.
    std::filesystem::create_symlink("/dev/null", device);
  }
  // remove_all deletes the link and leaves the device it points to alone.
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir, fifo, device;
};

TEST_F(NotRegularFile, OnTheCommandLineItEndsTheProgramWithItsBox) {
  // The valid b.bib after it does not help: the program ends with code 1, whereas aborting a
  // missing first file goes on to the next name.
  for (const std::string& name : {fifo, device, dir + "/d.bib"}) {
    ScreenSession s(With({name, "b.bib"}));
    EXPECT_EQ(AttrOfText(s, " " + name + " is not a regular file! "), Colour(kError1))
        << s.Screen();
    s.Type("<enter>");
    ASSERT_TRUE(s.Ended()) << s.Screen();
    EXPECT_EQ(s.ExitCode(), 1);
  }
  ScreenSession later(With({"b.bib", fifo}));  // the files after the current one too
  EXPECT_NE(later.Screen().find(" is not a regular file! "), std::string::npos) << later.Screen();
}

TEST_F(NotRegularFile, AsTheAnswerToTheQuestionItIsRefusedAndAskedAgain) {
  ScreenSession s(With({}));
  s.Type(device + "<enter>");
  EXPECT_EQ(AttrOfText(s, " " + device + " is not a regular file! "), Colour(kError1))
      << s.Screen();
  s.Type("<enter>");
  // The question comes back with the refused name preset, so it has to be cleared before another
  // is typed.
  EXPECT_NE(s.Row(11).find(" Bib File: " + device), std::string::npos) << s.Screen();
  s.Type("<esc>b<enter>");
  ASSERT_TRUE(MainScreen(s)) << s.Screen();
  EXPECT_EQ(Slots(s), (std::vector<std::string>{"b.bib"}));
}

TEST(StartUp, WithNoNameTheQuestionIsAsked) {
  ScreenSession s(With({}));
  // find gives a byte offset: nine blanks stand before the frame, which therefore starts at column
  // 10.
  EXPECT_EQ(s.Row(11).find("║ Bib File: "), 9u) << s.Screen();
  EXPECT_EQ(s.CharAt(10, 10), U'╔');
  EXPECT_EQ(s.CharAt(12, 69), U'╝');
  s.Type("b<enter>");
  ASSERT_TRUE(MainScreen(s)) << s.Screen();
  EXPECT_EQ(Slots(s), (std::vector<std::string>{"b.bib"}));
  EXPECT_NE(s.Row(25).find("b.bib"), std::string::npos) << s.Row(25);
}

TEST(StartUp, ReadOnlyAndAnEmptyAuxListBothSwitchEditingOff) {
  // The quotes in these words reach the program as they stand, because no shell removes them. The
  // last case also puts the option, with a dash and in upper case, before the file name.
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"a.bib", "/readonly"}, {"a.bib", "/a", "''"}, {"-A", "\"\"", "a.bib"}}) {
    ScreenSession s(With(args));
    ASSERT_TRUE(MainScreen(s)) << s.Screen();
    EXPECT_EQ(Params.auxDir, "") << args[1];
    EXPECT_EQ(s.ProgramStore().auxFileName, "") << args[1];
  }
  // For contrast, without these switches the aux file lies in the session's directory, as [bibdir]
  // asks.
  ScreenSession s(With({"a.bib"}));
  EXPECT_EQ(
      s.ProgramStore().auxFileName.compare(0, s.Dir().string().size() + 1, s.Dir().string() + "/"),
      0)
      << s.ProgramStore().auxFileName;
}

// Under /readonly every command that would change the file names the
// switch, and the file stays as it was.
TEST(StartUp, ReadOnlyRefusesEveryChangeNamingTheSwitch) {
  ScreenSession s(With({"a.bib", "/readonly"}));
  ASSERT_TRUE(MainScreen(s)) << s.Screen();
  const std::string before = s.ReadFile("a.bib");
  const std::string refusal = " " + (s.Dir() / "a.bib").string() + " is read only (/readonly). ";
  s.Type("N");
  // Copying changes no file and so is still allowed under /readonly.
  s.Type("EO");  // copied, so that Paste and Replace have something to put in
  for (const char* keys : {"EE", "EC", "EP", "ER", "AE"}) {
    s.Type(keys);
    EXPECT_TRUE(OnScreen(s, refusal)) << keys << "\n" << s.Screen();
    // Closes the refusal, so that the next command's keys reach the menu and not the box.
    s.Type("<enter>");
  }
  EXPECT_EQ(s.ReadFile("a.bib"), before);
}

// Each run starts from what the memory probes and the terminal report.
TEST(StartUp, MemoryAndColourSwitchesHoldForOneRun) {
  // The auxiliary places are tried in the order listed, so each switch that rules one out moves
  // the choice to the next: [xms], then [ems], then a file beside the bibliography.
  const std::string list = Config("auxdir = [xms]; [ems]; [bibdir]");
  {
    ScreenSession s(With({"a.bib", "/noxms"}, list));
    EXPECT_EQ(s.ProgramStore().auxFileName, "[ems]");
  }
  {
    ScreenSession s(With({"a.bib", "-noems", "/NOXMS", "/mono"}, list));
    EXPECT_EQ(s.ProgramStore().auxFileName.compare(0, s.Dir().string().size() + 1,
                                                   s.Dir().string() + "/"),
              0)
        << s.ProgramStore().auxFileName;
    EXPECT_FALSE(ColourMode);
  }
  // Run last and without switches, to show that nothing the earlier runs set is still in force;
  // ColourMode is a global that outlives a session.
  ScreenSession s(With({"a.bib"}, list));
  EXPECT_EQ(s.ProgramStore().auxFileName, "[xms]");
  EXPECT_TRUE(ColourMode);
}

TEST(StartUp, TheAuxListOfTheCommandLineMayBeQuoted) {
  SessionOptions options = With({"a.bib", "/a", "'tmp; [xms]'"});
  // Makes the directory tmp exist; the file in it does not matter.
  options.files["tmp/x"] = "";
  for (const char* list : {"'tmp; [xms]'", "tmp;[xms]", "\"tmp;[XMS]\"", "`tmp`"}) {
    options.args = {"a.bib", "/a", list};
    ScreenSession s(options);
    // Quotes of any of the three kinds are removed, the blank after the semicolon is dropped,
    // [XMS] becomes lower case and tmp becomes a full path ending in a slash. The list in
    // backquotes names tmp alone.
    const std::string expected = s.Dir().string() + (list[0] == '`' ? "/tmp/" : "/tmp/;[xms]");
    EXPECT_EQ(Params.auxDir, expected) << list;
  }
}

TEST(StartUp, TheDebugReportShowsItsBoxesInOrder) {
  Environment env;
  env.Set("COMSPEC", "/bin/sh");
  // The first two values are joined in a maximum and the third is for the free list: 30k is 30 *
  // 1024 = 30720, 2k is 2048 and 10k is 10240.
  ScreenSession s(With({"a.bib", "/debug"}, Config("freediskrequired = 30k, [bibsize]+2k, 10k")));
  const std::string boxes[] = {
      " Comspec=\"/bin/sh\" ",
      " TexInputs=\".\" ",
      " AuxDir=\"[bibdir]\" ",
      " Config File=\"" + s.Dir().string() + "/kiplex.cfg\" ",
      " FreeDiskRequired = MAX(30720,[bibsize]+2048) bytes. ",
      " FreeListRequired = 10240 bytes. ",
  };
  // Each Enter closes one box and brings up the next, so the array has to keep the order of the
  // report.
  for (const std::string& box : boxes) {
    EXPECT_EQ(AttrOfText(s, box), Colour(kMessage1)) << box << "\n" << s.Screen();
    s.Type("<enter>");
  }
  // The name is compared up to its fixed beginning, as the rest of it is not known to the test.
  EXPECT_NE(s.Screen().find(" Aux file is \"" + s.Dir().string() + "/.kiplex-"), std::string::npos)
      << s.Screen();
  s.Type("<enter>");
  EXPECT_TRUE(MainScreen(s)) << s.Screen();
}

TEST(StartUp, TheMouseIsSetUpUnlessSwitchedOff) {
  {
    ScreenSession s(With({"a.bib"}));
    EXPECT_TRUE(MouseInUse);
    EXPECT_GT(MouseShowCounter(), 0);
  }
  {
    ScreenSession s(With({"a.bib", "/nomouse"}));
    ASSERT_TRUE(MainScreen(s));
    EXPECT_FALSE(MouseInUse);
    // The plain frame corner stands where the scroll arrow is when the mouse is in use.
    EXPECT_EQ(s.CharAt(2, 1), U'╔');  // no scroll arrows
  }
  ScreenSession s(With({"a.bib"}, Config("mouse = off")));
  EXPECT_FALSE(MouseInUse);
}

}  // namespace
}  // namespace kiplex
