// What may be opened, wherever a file name is taken: a FIFO, a device, a
// directory or a file that cannot be read is refused where it is named,
// with its box, and nothing waits on a FIFO. Each run here would hang for
// good if a FIFO were opened for reading.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "book_entries.h"
#include "files/filenames.h"
#include "session.h"
#include "store/bibfiles.h"

namespace kiplex {
namespace {

struct Kind {
  const char* what;
  std::string name;  // in the session's directory
  bool regular;      // a regular file that cannot be read
};

const Kind kKinds[] = {
    {"FIFO", "p.bib", false},
    {"device", "null.bib", false},
    {"directory", "d.bib", false},
    {"unreadable", "locked.bib", true},
};

// The program on a.bib, with one file of each kind beside it.
class NotOpenable : public ::testing::Test {
 protected:
  static SessionOptions Options(std::vector<std::string> args = {"a.bib"}) {
    SessionOptions o;
    o.files["a.bib"] = BookEntries({"a1", "a2"});
    o.files["locked.bib"] = BookEntries({"l1"});
    o.args = std::move(args);
    return o;
  }
  static void MakeKinds(const std::filesystem::path& dir) {
    ASSERT_EQ(mkfifo((dir / "p.bib").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/null", dir / "null.bib");
    std::filesystem::create_directory(dir / "d.bib");
    std::filesystem::permissions(dir / "locked.bib", std::filesystem::perms::none);
  }
  static std::string Refusal(const ScreenSession& s, const Kind& kind) {
    const std::string path = (s.Dir() / kind.name).string();
    return FileCheckText(kind.regular ? FileCheck::kUnreadable : FileCheck::kNotRegular, path);
  }
};

TEST_F(NotOpenable, ABibFileSlotRefusesItAndAsksAgain) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.what);
    ScreenSession s(Options());
    MakeKinds(s.Dir());
    s.Type("F3 " + kind.name + "<enter>");
    EXPECT_TRUE(OnScreen(s, Refusal(s, kind))) << s.Screen();
    s.Type("<enter>");
    EXPECT_TRUE(OnScreen(s, " BibFile 3: ")) << s.Screen();
    s.Type("<esc><enter>");  // given up: the slot stays empty
    EXPECT_TRUE(OnScreen(s, "BibFile 3:")) << s.Screen();
    s.Type("<enter>");
    EXPECT_EQ(s.ProgramStore().files.slot[3].name, "");
  }
}

TEST_F(NotOpenable, TheDumpFileRowRefusesWhatIsNoRegularWritableFile) {
  struct Case {
    const char* what;
    std::string name, refusal;
  } cases[] = {
      {"FIFO", "p.bib", " is not a regular file! "},
      {"device", "null.bib", " is not a regular file! "},
      {"directory", "d.bib", " is not a regular file! "},
      {"read only", "ro.txt", " is ReadOnly! "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SessionOptions o = Options();
    o.files["ro.txt"] = "";
    o.readOnly = {"ro.txt"};
    ScreenSession s(o);
    MakeKinds(s.Dir());
    s.Type("FD " + c.name + "<enter>");
    EXPECT_TRUE(OnScreen(s, (s.Dir() / c.name).string() + c.refusal)) << s.Screen();
    s.Type("<enter>");
    EXPECT_TRUE(OnScreen(s, " Dump File: ")) << s.Screen();
    s.Type("<esc><enter><enter>");
    EXPECT_EQ(s.ProgramStore().files.currentName, (s.Dir() / "a.bib").string());
  }
}

TEST_F(NotOpenable, AnOrderFileIsRefusedAndAskedForAgain) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.what);
    ScreenSession s(Options({"a.bib", "/d", "out.txt"}));
    MakeKinds(s.Dir());
    s.Type("DO" + kind.name + "<enter>");
    const std::string path = (s.Dir() / kind.name).string();
    const std::string refusal =
        kind.regular ? " Can't read file " + path + "! " : " " + path + " is not a regular file! ";
    EXPECT_TRUE(OnScreen(s, refusal)) << s.Screen();
    s.Type("<enter>");
    EXPECT_TRUE(OnScreen(s, " Order File ")) << s.Screen();
    s.Type("<enter>");  // no order file: nothing dumped
    EXPECT_FALSE(s.FileExists("out.txt"));
  }
}

// Names after the current one are read only when LINK mode reaches them:
// one that cannot be read is refused at start, with its box, and not linked.
TEST_F(NotOpenable, AnUnreadableFileAfterTheCurrentOneIsRefusedAtStart) {
  SessionOptions o = Options({"a.bib", "locked.bib", "b.bib", "/link"});
  o.files["b.bib"] = BookEntries({"b1"});
  o.prepare = MakeKinds;
  ScreenSession s(o);
  const std::string locked = (s.Dir() / "locked.bib").string();
  EXPECT_TRUE(OnScreen(s, " Can't read file " + locked + "! ")) << s.Screen();
  s.Type("<enter>");
  EXPECT_TRUE(OnScreen(s, " Bib File: ")) << s.Screen();
  s.Type("<esc><enter>");  // given up
  ASSERT_EQ(s.Row(1).substr(0, 8), "  Next  ") << s.Screen();
  const BibFileTable& files = s.ProgramStore().files;
  ASSERT_TRUE(files.link);
  ASSERT_EQ(files.linkCount, 2);
  EXPECT_EQ(files.slot[files.linkOrder[2]].name, (s.Dir() / "b.bib").string());
  s.Type("NNN");  // on into b.bib, past the slot that was refused
  EXPECT_EQ(TopLine(s), "▲ b1 3 ▲") << s.Screen();
  s.Type("MC");
  EXPECT_TRUE(OnScreen(s, " 3 entries found. ")) << s.Screen();
}

// The pattern file of the command line: a FIFO or a directory is not opened.
TEST_F(NotOpenable, APatternFileThatCannotBeReadIsNotOpened) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.what);
    SessionOptions o = Options({"a.bib", "/p", kind.name});
    o.prepare = MakeKinds;
    ScreenSession s(o);
    EXPECT_TRUE(OnScreen(s, " Can't open \"" + (s.Dir() / kind.name).string() + "\"! "))
        << s.Screen();
  }
}

}  // namespace
}  // namespace kiplex
