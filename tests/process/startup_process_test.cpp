// The real executables as child processes, in a directory of their own with
// a chosen environment and no controlling terminal: what they write to
// standard output and their exit code before the screen is ever taken
// (command-line errors, the usage text, configuration errors of the first
// pass, and which configuration file is read).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace kiplex {
namespace {

namespace fs = std::filesystem;

fs::path BuildDir() {
  const char* dir = std::getenv("KIPLEX_BUILD_DIR");
  return dir && *dir ? fs::path(dir) : fs::current_path();
}

std::string Quote(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string Slurp(const fs::path& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Write(const fs::path& name, const std::string& text) {
  fs::create_directories(name.parent_path());
  std::ofstream(name, std::ios::binary) << text;
}

struct Outcome {
  int code = -1;
  std::string out, err;
};

// Each test runs in a fresh directory holding "work" (the program's current
// directory) and whatever the test puts beside it.
class ProcessTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    std::random_device random;
    do root_ = fs::temp_directory_path() / ("kiplex-process-" + std::to_string(random()));
    while (!fs::create_directory(root_));
    fs::create_directory(Work());
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path Work() const { return root_ / "work"; }
  fs::path At(const std::string& name) const { return root_ / name; }
  std::string Variant() const { return GetParam(); }
  std::string Executable() const { return (BuildDir() / Variant()).string(); }

  // Runs `exe` with the arguments in Work(), with only PATH and HOME set,
  // standard input empty and no terminal to take.
  Outcome Run(const std::vector<std::string>& args, const std::string& exe = "",
              const std::string& path = "/usr/bin:/bin") const {
    std::string command = "cd " + Quote(Work().string()) +
                          " && env -i HOME=" + Quote(root_.string()) + " PATH=" + Quote(path) +
                          " setsid -w " + Quote(exe.empty() ? Executable() : exe);
    for (const std::string& a : args) command += " " + Quote(a);
    command += " </dev/null >" + Quote(At("out").string()) + " 2>" + Quote(At("err").string()) +
               "; echo $? >" + Quote(At("rc").string());
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "could not run " << command;
    Outcome o;
    o.code = std::stoi("0" + Slurp(At("rc")));
    o.out = Slurp(At("out"));
    o.err = Slurp(At("err"));
    return o;
  }

  std::vector<std::string> WorkFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Work())) names.push_back(e.path().filename());
    return names;
  }

  fs::path root_;
};

const char kUsage[] =
    "Kiplex  - An interactive BibTeX database manager, version 1.3b\n"
    "\n"
    "Usage:  Kiplex [options] bibfile#1 bibfile#2 ... bibfile#8\n"
    "\n"
    "Options:\n"
    "/a <dirlist>  - Specify an \"auxdir\" directory list.\n"
    "/c <filename> - Explicitly specify a configuration file.\n"
    "/d <filename> - Specify a dump file.\n"
    "/h, /?, /help - Write this help screen.\n"
    "/p <filename> - Specify a pattern file to be loaded at startup.\n"
    "/color        - Force use of colors on monochrome screens.\n"
    "/mono         - Force monochrome display on color screens.\n"
    "/link         - Create a logical link between the bibliography files.\n"
    "/noems,/noxms - Switch off use of EMS/XMS.\n"
    "/nomouse      - Switch of the use of the mouse.\n"
    "/readonly     - Forbid bibliography file editing. Equivalent to \"/a ''\".\n"
    "/debug        - Display informative messages for debugging.\n"
    "\n";

TEST_P(ProcessTest, HelpOptionsPrintTheUsageTextAndExitZero) {
  for (std::vector<std::string> args :
       std::vector<std::vector<std::string>>{{"/h"},
                                             {"-H"},
                                             {"/?"},
                                             {"/help"},
                                             {"--help"},
                                             {"-HELP"},
                                             {"new.bib", "-?"},
                                             {"/mono", "/h", "-x"}}) {
    const Outcome o = Run(args);
    EXPECT_EQ(o.code, 0) << args.back();
    EXPECT_EQ(o.out, kUsage) << args.back();
    EXPECT_EQ(o.err, "") << args.back();
  }
  EXPECT_TRUE(WorkFiles().empty());
  const Outcome version = Run({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "Kiplex version 1.3b\n");
}

// Every fatal error of the command-line stage: an empty line and the text on
// standard output, exit code 1, and no file made, read or left behind.
TEST_P(ProcessTest, CommandLineErrorsComeBeforeAnyFileIsTouched) {
  const struct {
    std::vector<std::string> args;
    std::string text;
  } cases[] = {
      {{"-x"}, "Illegal option \"-x\". Try \"/?\" for a list of allowed options."},
      {{"new.bib", "-Xy", "/h"},
       "Illegal option \"-Xy\". Try \"/?\" for a list of allowed options."},
      {{"new.bib", "/c"}, "\"/c\" must be followed by a file name!"},
      {{"new.bib", "-D"}, "\"-D\" must be followed by a file name!"},
      {{"new.bib", "/p"}, "\"/p\" must be followed by a file name!"},
      {{"new.bib", "-a"}, "\"-a\" must be followed by a directory list!"},
      {{"/c", " ", "new.bib"}, "Error in command line - /c"},
      {{"/c", "a*b.cfg", "new.bib"}, "Error in command line - /c"},
      {{"-p", "", "new.bib"}, "Error in command line - /p"},
      {{"-p", "a\"b", "new.bib"}, "Error in command line - /p"},
      {{"/c", "nosuch", "new.bib"}, "Can't find a configuration file!"},
  };
  for (const auto& c : cases) {
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.code, 1) << c.text;
    EXPECT_EQ(o.out, "\n" + c.text + "\n");
    EXPECT_EQ(o.err, "") << c.text;
    EXPECT_TRUE(WorkFiles().empty()) << c.text;
  }
}

TEST_P(ProcessTest, AMissingConfigurationBesideTheProgramIsFatal) {
  fs::create_directory(At("bin"));
  fs::create_symlink(Executable(), At("bin") / Variant());
  const Outcome o = Run({"new.bib"}, (At("bin") / Variant()).string());
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.out, "\nCan't find a configuration file!\n");
  EXPECT_TRUE(WorkFiles().empty());
}

// Errors of the first pass over the configuration file name the file as
// their source; the bibliography file is not touched.
TEST_P(ProcessTest, FirstPassErrorsAreConfigurationFileErrors) {
  const std::string rest =
      "\\fields{\nauthor\n}\n\\entrytypes{\nbook{author}\n}\n\\showformat{\n<<author>>\n}\nend\n";
  const struct {
    std::string parameters;
    std::string text;
  } cases[] = {
      {"version = 1.3a", "Incorrect configuration file version!"},
      {"checkduplicate = yes", " Missing version number in the configuration file! "},
      {"version = 1.3b\ndefaultextention = b*b",
       "Illegal character in \"defaultextention\" definition!"},
  };
  Write(Work() / "refs.bib", "@book{a, author = {A}}\n");
  for (const auto& c : cases) {
    Write(At("conf.cfg"), "\\parameters{\n" + c.parameters + "\n}\n" + rest);
    const Outcome o = Run({"/c", At("conf.cfg").string(), "refs.bib"});
    EXPECT_EQ(o.code, 1) << c.text;
    EXPECT_EQ(o.out, "\nConfiguration file error:\n   " + c.text + "\n");
    EXPECT_EQ(o.err, "") << c.text;
    EXPECT_EQ(Slurp(Work() / "refs.bib"), "@book{a, author = {A}}\n");
    EXPECT_EQ(WorkFiles().size(), 1u);
  }
}

// A configuration file that tells where it was found: reading it stops at
// once with the register key in the message.
std::string Marked(char key) { return std::string("\\registers{\n") + key + "{{{x\n}\nend\n"; }
std::string ReadFrom(char key) {
  return std::string("\nConfiguration file error:\n   Register string ") + key +
         " has unbalanced braces!\n";
}

TEST_P(ProcessTest, ConfigurationNameWithADirectoryIsTakenAsItStandsWithCfg) {
  Write(Work() / "sub" / "other.cfg", Marked('S'));
  Write(Work() / "sub" / "other.txt", Marked('T'));
  Write(Work() / "other.cfg", Marked('D'));
  Write(Work() / "missing.cfg", Marked('D'));
  EXPECT_EQ(Run({"/c", "sub/other.txt"}).out, ReadFrom('S'));
  EXPECT_EQ(Run({"/c", "sub/other"}).out, ReadFrom('S'));
  EXPECT_EQ(Run({"-c", (Work() / "sub" / "other.bib").string()}).out, ReadFrom('S'));
  EXPECT_EQ(Run({"/c", "sub/missing.txt"}).out, "\nCan't find a configuration file!\n");
}

// A bare name, and the program's own name without /c, are looked for in the
// current directory, then along PATH, then in the program's directory.
TEST_P(ProcessTest, BareConfigurationNamesAreSearchedHereThenAlongPathThenBesideTheProgram) {
  fs::create_directories(At("bin"));
  fs::create_directories(At("empty"));
  fs::create_symlink(Executable(), At("bin") / Variant());
  const std::string exe = (At("bin") / Variant()).string();
  const std::string path = At("empty").string() + ":" + At("tools").string() + ":/usr/bin:/bin";
  for (const std::string& base : {std::string("my"), Variant()}) {
    const std::vector<std::string> args =
        base == "my" ? std::vector<std::string>{"/c", "my.txt"} : std::vector<std::string>{};
    Write(Work() / (base + ".cfg"), Marked('D'));
    Write(At("tools") / (base + ".cfg"), Marked('P'));
    Write(At("bin") / (base + ".cfg"), Marked('E'));
    EXPECT_EQ(Run(args, exe, path).out, ReadFrom('D')) << base;
    fs::remove(Work() / (base + ".cfg"));
    EXPECT_EQ(Run(args, exe, path).out, ReadFrom('P')) << base;
    fs::remove(At("tools") / (base + ".cfg"));
    EXPECT_EQ(Run(args, exe, path).out, ReadFrom('E')) << base;
    fs::remove(At("bin") / (base + ".cfg"));
    EXPECT_EQ(Run(args, exe, path).out, "\nCan't find a configuration file!\n") << base;
  }
  // Each program reads the file named after itself.
  Write(Work() / (Variant() == "kiplex" ? "kiplex286.cfg" : "kiplex.cfg"), Marked('X'));
  EXPECT_EQ(Run({}, exe, path).out, "\nCan't find a configuration file!\n");
}

// An installed program (PREFIX/bin/NAME, a file of its own) falls back on
// PREFIX/share/kiplex/NAME.cfg, also when it was started by its bare name
// along PATH; the places searched before it still come first.
TEST_P(ProcessTest, AnInstalledProgramReadsTheConfigurationItsInstallationHolds) {
  const fs::path bin = At("prefix") / "bin";
  fs::create_directories(bin);
  fs::copy_file(Executable(), bin / Variant());
  Write(At("prefix") / "share" / "kiplex" / (Variant() + ".cfg"), Marked('S'));
  const std::string exe = (bin / Variant()).string();
  const std::string path = bin.string() + ":/usr/bin:/bin";
  EXPECT_EQ(Run({}, exe).out, ReadFrom('S'));
  EXPECT_EQ(Run({}, Variant(), path).out, ReadFrom('S'));
  Write(bin / (Variant() + ".cfg"), Marked('E'));
  EXPECT_EQ(Run({}, exe).out, ReadFrom('E'));
  Write(Work() / (Variant() + ".cfg"), Marked('D'));
  EXPECT_EQ(Run({}, Variant(), path).out, ReadFrom('D'));
  // A bare /c name is looked for there too, one with a directory is not.
  Write(At("prefix") / "share" / "kiplex" / "other.cfg", Marked('O'));
  EXPECT_EQ(Run({"/c", "other"}, exe).out, ReadFrom('O'));
  EXPECT_EQ(Run({"/c", "./other"}, exe).out, "\nCan't find a configuration file!\n");
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ProcessTest, ::testing::Values("kiplex", "kiplex286"));

}  // namespace
}  // namespace kiplex
