#include "dialogs/find_file.h"

#include <sys/stat.h>

#include <filesystem>

#include "files/filenames.h"
#include "headless_fixture.h"
#include "temp_dir.h"
#include "tui/widgets.h"

namespace kiplex {
namespace {

namespace fs = std::filesystem;

// Names typed in a fresh current directory holding refs.bib, a.bib and
// lib/ (refs.bib, only.bib, c.bib); boxes are answered by the scripted keys.
class FindFileTest : public HeadlessTest {
 protected:
  testing_files::TempDir dir;
  fs::path previous;
  void SetUp() override {
    HeadlessTest::SetUp();
    previous = fs::current_path();
    fs::current_path(dir.Path());
    fs::create_directories("lib");
    for (const char* name : {"refs.bib", "a.bib", "lib/refs.bib", "lib/only.bib", "lib/c.bib"})
      testing_files::WriteFile(name, "");
  }
  void TearDown() override {
    fs::current_path(previous);
    HeadlessTest::TearDown();
  }
  std::string Find(std::string name, const std::string& path = "lib/") {
    FindFile(name, ".bib", path);
    EXPECT_TRUE(ScriptDone()) << name;
    return name;
  }
  static bool Shown(const std::string& text) {
    for (int r = 1; r <= kScreenRows; ++r)
      if (Row(r).find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(FindFileTest, ANameIsLookedForHereFirstThenAlongThePath) {
  const struct {
    const char* typed;
    std::string path;
    std::string found;
  } cases[] = {
      {"refs", "lib/", "refs.bib"},
      {"only", "lib/", "lib/only.bib"},
      {"only", "", "only.bib"},  // not found: as typed, with the extension
      {"lib/refs.txt", "", "lib/refs.txt"},
      {"lib/a", "", "lib/a.bib"},  // a directory given is the only one searched
      {"refs.", "lib/", "refs."},
  };
  for (const auto& c : cases) EXPECT_EQ(Find(c.typed, c.path), c.found) << c.typed;
  EXPECT_EQ(Find("only", dir.Path() + ";" + dir.Path("lib/")), dir.Path("lib/only.bib"));
}

TEST_F(FindFileTest, RefusalsShowTheirBoxAndLeaveTheNameAsTyped) {
  const struct {
    const char* typed;
    std::string box;
    std::string name;
  } cases[] = {
      {"*x.bib", " Unallowed DOS wildcard! ", "*x.bib"},
      {"refs.*x", " Unallowed DOS wildcard! ", "refs.*x"},
      {"a|b", " Illegal file name \"a|b.bib\"! ", "a|b.bib"},
      {"my|lib/refs", " Illegal path \"my|lib/\"! ", "my|lib/refs"},
  };
  for (const auto& c : cases) {
    const std::string box = c.box;
    WhileWaiting([box] { EXPECT_TRUE(Shown(box)) << box; });
    Type("\r");
    EXPECT_EQ(Find(c.typed), c.name) << c.typed;
  }
}

// Blanks and UTF-8 letters are ordinary in Linux names: such a name is found
// as typed, and picked from the wildcard list. (A search path is a list, and
// lists lose their blanks.)
TEST_F(FindFileTest, NamesWithBlanksAndUtf8LettersAreFoundAndPicked) {
  fs::create_directories("my lib");
  testing_files::WriteFile("my lib/caf\xc3\xa9 refs.bib", "");
  EXPECT_EQ(Find("my lib/caf\xc3\xa9 refs"), "my lib/caf\xc3\xa9 refs.bib");
  WhileWaiting([] { EXPECT_TRUE(Shown("my lib/caf\xc3\xa9 refs.bib")); });
  Type("\r");
  EXPECT_EQ(Find("my lib/c*"), "my lib/caf\xc3\xa9 refs.bib");
  // A long name cut to its end keeps its letters whole.
  const std::string longName = "my lib/\xc3\xa9t\xc3\xa9 " + std::string(30, 'x') + "\xc3\xa9.bib";
  testing_files::WriteFile(longName, "");
  WhileWaiting([] { EXPECT_TRUE(Shown(".." + std::string(29, 'x') + "\xc3\xa9.bib ")); });
  Type("\r");
  EXPECT_EQ(Find("my lib/\xc3\xa9*"), longName);
}

// Every match along the path is offered once, even when the path names the
// current directory in full; a long name shows its end, a blank before the
// next column.
TEST_F(FindFileTest, WildcardsOfferTheMatchingFiles) {
  for (const std::string& path : {std::string("lib/"), dir.Path() + ";" + dir.Path("lib/")}) {
    const bool full = path != "lib/";
    WhileWaiting([full] {
      std::string screen;
      for (int r = 1; r <= kScreenRows; ++r) screen += Row(r) + "\n";
      for (const char* name : {"refs.bib", "a.bib", "lib/refs.bib", "lib/only.bib", "lib/c.bib"}) {
        EXPECT_NE(screen.find(name), std::string::npos) << name << "\n" << screen;
      }
      int matches = 0;
      for (size_t at = 0; (at = screen.find(".bib", at)) != std::string::npos; ++at) ++matches;
      EXPECT_EQ(matches, 5) << screen;
      if (full) {  // the end of a long name, kept apart from what follows it
        EXPECT_NE(screen.find("/lib/only.bib ║"), std::string::npos) << screen;
      }
    });
    Type("\r");
    const std::string chosen = Find("*", path);
    EXPECT_TRUE(chosen == "a.bib" || chosen == "refs.bib" || chosen == dir.Path("a.bib") ||
                chosen == dir.Path("refs.bib"))
        << chosen;
  }
  Type("\x1b");
  EXPECT_EQ(Find("?.bib"), "?.bib");  // Esc: the name as typed
  EXPECT_EQ(Find("z*"), "z*.bib");    // no match: no list
}

// More matches than a page holds: PgDn and PgUp go both ways, and every
// page names its number on the frame.
TEST_F(FindFileTest, WildcardPagesGoBothWaysEachWithItsLabel) {
  for (int i = 0; i < 85; ++i) testing_files::WriteFile("p" + std::to_string(100 + i) + ".bib", "");
  auto page = [this](int n, const char* first) {
    WhileWaiting([n, first] {
      EXPECT_NE(Row(3).find("(page " + std::to_string(n) + ")"), std::string::npos) << Row(3);
      EXPECT_TRUE(Shown(first)) << first;
    });
  };
  page(1, "p100.bib");
  Type(Ext(kScanPgUp));  // no page before the first: nothing happens
  page(1, "p100.bib");
  Type(Ext(kScanPgDn));
  page(2, "p140.bib");
  Type(Ext(kScanPgDn));
  page(3, "p180.bib");
  Type(Ext(kScanPgDn));  // no page after the last
  page(3, "p180.bib");
  Type(Ext(kScanPgUp));
  page(2, "p140.bib");
  Type("\r");
  EXPECT_EQ(Find("p*", ""), "p140.bib");
}

// The list offers only what can be used: never a FIFO or a directory, and
// for a file to be written no read-only one.
TEST_F(FindFileTest, WildcardListsOfferOnlyUsableFiles) {
  ASSERT_EQ(mkfifo("q-fifo.bib", 0600), 0);
  fs::create_directory("q-dir.bib");
  testing_files::WriteFile("q-ro.bib", "");
  fs::permissions("q-ro.bib",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  testing_files::WriteFile("q-rw.bib", "");
  for (FileUse use : {FileUse::kRead, FileUse::kWrite}) {
    WhileWaiting([use] {
      EXPECT_TRUE(Shown("q-rw.bib"));
      EXPECT_EQ(Shown("q-ro.bib"), use == FileUse::kRead);
      EXPECT_FALSE(Shown("q-fifo.bib"));
      EXPECT_FALSE(Shown("q-dir.bib"));
    });
    Type("\x1b");
    std::string name = "q*";
    FindFile(name, ".bib", "", use);
    EXPECT_TRUE(ScriptDone());
  }
}

}  // namespace
}  // namespace kiplex
