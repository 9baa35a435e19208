/*
 * Tests the file name functions, first those that work on text alone (legality, splitting, option
 * words, path lists), then those that ask the disk. The latter use the FileNameLayer fixture,
 * which makes a temporary directory the current one, so that the tests can create and look up
 * files by bare names and compare with full paths built by At. Names in brackets such as "[xms]"
 * stand for memory instead of a disk file, and several tests check that the two are kept apart.
 */
#include "files/filenames.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "faulty_filesystem.h"
#include "fresh_globals.h"
#include "host/filesystem.h"
#include "host/memory_pool.h"
#include "temp_dir.h"

namespace kiplex {
namespace {

using testing_files::Mode;
using testing_files::ReadFile;
using testing_files::SetMode;
using testing_files::TempDir;
using testing_files::WriteFile;
namespace fs = std::filesystem;

// The two verdicts differ where a path has no name part, as in "dir/", "" and ".bib": legal as a
// directory, but not as a file name.
struct LegalityCase {
  const char* name;
  bool legalDir;
  bool legalFileName;
};

TEST(FileNameLegality, FollowsTheLinuxNameRules) {
  const LegalityCase cases[] = {
      {"refs.bib", true, true},
      {"refs.", true, true},
      {"/home/u/bib/refs.bib", true, true},
      {"refs.tar.gz", true, true},
      {"a+b:c.bib", true, true},  // "+" and ":" are ordinary characters
      {"1:/x", true, true},       // no drive letters: ":" anywhere
      {"c:a:b", true, true},
      {"dir/", true, false},  // a directory, but no file name
      {"..", true, true},
      {"", true, false},
      {".bib", true, false},      // empty name
      {"re fs.bib", true, true},  // blanks and UTF-8 letters are ordinary
      {"my refs/caf\xc3\xa9 2.bib", true, true},
      {"tab\there.bib", false, false},  // control characters are not
      {"a\x01.bib", false, false},
      {"refs.b*b", false, false},  // wildcard
      {"refs?.bib", false, false},
      {"a*b/", false, false},
      {"a*b/refs.bib", false, false},
      {"c:\\bib\\refs.bib", false, false},  // the backslash is no separator here
  };
  for (const LegalityCase& c : cases) {
    EXPECT_EQ(IsLegalDir(c.name), c.legalDir) << c.name;
    EXPECT_EQ(IsLegalFileName(c.name), c.legalFileName) << c.name;
  }
}

// The three parts put together give the path again: the directory keeps its slash and the
// extension its stop. Only a stop behind the last slash counts, so "a.b/c" has no extension, while
// "refs." has the extension ".".
TEST(SplitPath, SeparatesDirectoryNameAndExtensionAtTheLastStops) {
  struct Case {
    const char* path;
    const char* directory;
    const char* name;
    const char* extension;
  };
  const Case cases[] = {
      {"/home/u/bib/refs.bib", "/home/u/bib/", "refs", ".bib"},
      {"refs.", "", "refs", "."},
      {".bib", "", "", ".bib"},
      {"dir/", "dir/", "", ""},
      {"a.b/c", "a.b/", "c", ""},
      {"x/refs.tar.gz", "x/", "refs.tar", ".gz"},
  };
  for (const Case& c : cases) {
    PathParts parts = SplitPath(c.path);
    EXPECT_EQ(parts.directory, c.directory) << c.path;
    EXPECT_EQ(parts.name, c.name) << c.path;
    EXPECT_EQ(parts.extension, c.extension) << c.path;
  }
}

// The word behind the slash must match a whole name, in either case of letters: "/MoNo" is an
// option, "/monochrome" is not. This lets an absolute path such as "/home/u/a.bib" pass as a file
// argument.
TEST(IsOptionWord, SlashStartsAnOptionOnlyForAKnownName) {
  const std::vector<std::string> names = {"mono", "d", "?", "help"};
  const struct {
    const char* word;
    bool option;
  } cases[] = {
      {"-x", true},
      {"-", true},
      {"/mono", true},
      {"/MoNo", true},
      {"/?", true},
      {"/d", true},
      {"/home/u/a.bib", false},
      {"/", false},
      {"/monochrome", false},
      {"refs.bib", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsOptionWord(c.word, names), c.option) << c.word;
}

// An empty entry means the current directory, as is usual in PATH: "/bin::tools:" has four
// entries, the second and the last of them empty, and both become "./".
TEST(PathVariableToList, SplitsAtColonsAndEndsEachDirectoryInASlash) {
  EXPECT_EQ(PathVariableToList("/bin:/usr/local/bin/"), "/bin/;/usr/local/bin/");
  EXPECT_EQ(PathVariableToList("/bin::tools:"), "/bin/;./;tools/;./");
}

// Each test runs in its own temporary directory as the current directory.
class FileNameLayer : public FreshGlobalsTest {
 protected:
  void SetUp() override {
    previous_ = host::CurrentDirectory();
    // A fatal check: if the change fails, gtest skips the test body, which would otherwise create
    // and erase files in the directory the run was started from.
    ASSERT_EQ(host::ChangeDir(dir_.Path()), 0);
    // Read back instead of taken from dir_, so that expected paths have the spelling
    // CurrentDirectory reports.
    here_ = host::CurrentDirectory();
  }
  // Goes back while the temporary directory still exists; dir_ is destroyed only after TearDown.
  void TearDown() override { host::ChangeDir(previous_); }
  std::string At(const std::string& name) const { return here_ + "/" + name; }

  TempDir dir_;
  std::string previous_;
  std::string here_;
};

// Neither "a" nor "b" exists, yet "./a/../b/" is folded, and "link" is not replaced by "real". A
// slash at the end is kept, ".." at the root stays there, and an empty path gives the current
// directory without a slash.
TEST_F(FileNameLayer, ExpandPathWorksOnTheTextAndKeepsLinks) {
  fs::create_directory("real");
  fs::create_directory_symlink("real", "link");
  EXPECT_EQ(ExpandPath("refs.bib"), At("refs.bib"));
  EXPECT_EQ(ExpandPath("./a/../b/"), At("b/"));
  EXPECT_EQ(ExpandPath("link/refs.bib"), At("link/refs.bib"));
  EXPECT_EQ(ExpandPath(""), here_);
  EXPECT_EQ(ExpandPath("/x/./y/../z"), "/x/z");
  EXPECT_EQ(ExpandPath("/../.."), "/");
  EXPECT_EQ(DirectoryOf("refs.bib"), At(""));
  EXPECT_EQ(DirectoryOf("sub/"), At("sub/"));
  EXPECT_EQ(DirectoryOf("/refs.bib"), "/");
}

TEST_F(FileNameLayer, ExistenceSizeAndReadOnly) {
  WriteFile("refs.bib", "12345");
  WriteFile("locked.bib", "x");
  SetMode("locked.bib", 0444);  // read-only even for root
  fs::create_directory("dir");

  EXPECT_TRUE(FileExists("refs.bib"));
  EXPECT_EQ(FileSize("refs.bib"), 5);
  EXPECT_FALSE(IsReadOnly("refs.bib"));
  EXPECT_TRUE(IsReadOnly("locked.bib"));

  // A directory is no file to any of the three functions. The size -1 tells an absent file from an
  // empty one, which has size 0.
  for (const char* absent : {"", "missing.bib", "dir", "missing/refs.bib"}) {
    EXPECT_FALSE(FileExists(absent)) << absent;
    EXPECT_EQ(FileSize(absent), -1) << absent;
    EXPECT_FALSE(IsReadOnly(absent)) << absent;
  }
}

TEST_F(FileNameLayer, EraseFileOfMemoryNamesTouchesNoDisk) {
  // A disk file that really bears the memory name shows that erasing "[xms]" reports success
  // without reaching the disk.
  WriteFile("[xms]", "keep");
  WriteFile("refs.aux", "x");
  EXPECT_EQ(EraseFile("[xms]"), 0);
  EXPECT_EQ(EraseFile("[ems]"), 0);
  EXPECT_EQ(ReadFile("[xms]"), "keep");
  EXPECT_EQ(EraseFile("refs.aux"), 0);
  EXPECT_FALSE(FileExists("refs.aux"));
  EXPECT_EQ(EraseFile("refs.aux"), kFileNotFound);
  // A missing directory gives the same code as a missing file.
  EXPECT_EQ(EraseFile("nodir/refs.aux"), kFileNotFound);
}

TEST_F(FileNameLayer, RenameFileNeverReplacesAnExistingFile) {
  WriteFile("old.bib", "old");
  WriteFile("taken.bib", "taken");
  // Both contents are read back after the refusal: the target must not be overwritten, and the
  // source must still be there for the successful rename below.
  EXPECT_EQ(RenameFile("old.bib", "taken.bib"), kAccessDenied);
  EXPECT_EQ(ReadFile("old.bib"), "old");
  EXPECT_EQ(ReadFile("taken.bib"), "taken");
  EXPECT_EQ(RenameFile("missing.bib", "new.bib"), kFileNotFound);
  EXPECT_EQ(RenameFile("old.bib", "new.bib"), 0);
  EXPECT_FALSE(FileExists("old.bib"));
  EXPECT_EQ(ReadFile("new.bib"), "old");
}

TEST_F(FileNameLayer, MakeTempFileCreatesAPrivateUniqueFile) {
  fs::create_directory("aux");
  // With or without the slash at the end, "aux" names the same directory, and an empty argument
  // means the current one.
  std::string first = MakeTempFile("aux/");
  std::string second = MakeTempFile("aux");
  std::string here = MakeTempFile("");
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(DirectoryOf(first), At("aux/"));
  EXPECT_EQ(DirectoryOf(second), At("aux/"));
  EXPECT_EQ(DirectoryOf(here), At(""));
  // Size 0, not -1: the file already exists when its name is returned. Mode 0600 leaves it to its
  // owner alone, and a failure is reported as an empty name.
  EXPECT_EQ(FileSize(first), 0);
  EXPECT_EQ(Mode(first), 0600u);
  EXPECT_TRUE(IsLegalFileName(first));
  EXPECT_EQ(MakeTempFile("missing/"), "");
}

TEST_F(FileNameLayer, ChangeDirectoryReportsEachFailureByItsCode) {
  fs::create_directory("sub");
  fs::create_directory("closed");
  SetMode("closed", 0666);  // no execute bit: refused even for root
  WriteFile("plain", "x");
  // Legality is judged before existence: "a*b" is illegal, while "my dir" is a permitted name that
  // merely does not exist. A plain file counts as a path not found.
  const struct {
    const char* path;
    int code;
  } cases[] = {
      {"a*b", kIllegalDirectory},
      {"my|dir", kIllegalDirectory},
      {"my dir", kPathNotFound},
      {"missing", kPathNotFound},
      {"missing/deeper/", kPathNotFound},
      {"plain", kPathNotFound},
      {"closed", kAccessDenied},
      {"", 0},
      {".", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChangeDirectory(c.path), c.code) << c.path;
    // Checked after every case: a refused change must leave the current directory as it was, and
    // "" and "." succeed without moving.
    EXPECT_EQ(host::CurrentDirectory(), here_) << c.path;
  }
  EXPECT_EQ(ChangeDirectory("sub/"), 0);
  EXPECT_EQ(host::CurrentDirectory(), At("sub"));
  EXPECT_EQ(ChangeDirectory(".."), 0);
  EXPECT_EQ(host::CurrentDirectory(), here_);
}

TEST_F(FileNameLayer, ChangeDirectoryIntoAnUnreachableDirectoryIsAccessDenied) {
  if (testing_files::PermissionsBypassed(dir_)) {
    GTEST_SKIP() << "running as root, which passes through directories without permissions";
  }
  fs::create_directories("locked/inner");
  // Here the parent lacks the execute bit, so "inner" cannot be reached, whereas in the test above
  // it was the target itself that lacked it.
  SetMode("locked", 0600);
  EXPECT_EQ(ChangeDirectory("locked/inner"), kAccessDenied);
  EXPECT_EQ(host::CurrentDirectory(), here_);
}

TEST_F(FileNameLayer, FindOnPathLooksHereFirstThenAlongTheList) {
  for (const char* d : {"one", "two", "closed"}) fs::create_directory(d);
  WriteFile("two/kiplex.cfg", "two");
  WriteFile("one/kiplex.cfg", "one");
  WriteFile("closed/only.cfg", "x");
  SetMode("closed", 0666);
  WriteFile("notadir", "x");
  WriteFile("local.cfg", "here");
  fs::create_directory("two/dironly.cfg");

  // Entries that are missing or no directory are passed over without ending the search, and "two"
  // wins because it stands before "one" in the list. An entry may also be empty or lack its slash,
  // as in the next line.
  EXPECT_EQ(FindOnPath("kiplex.cfg", "missing/;notadir/;two/;one/"), At("two/kiplex.cfg"));
  EXPECT_EQ(FindOnPath("kiplex.cfg", ";one"), At("one/kiplex.cfg"));
  EXPECT_EQ(FindOnPath("local.cfg", "one/"), At("local.cfg"));
  // A name that already carries a directory is taken as it stands, although the list would offer
  // another file of that name.
  EXPECT_EQ(FindOnPath(At("one/kiplex.cfg"), "two/"), At("one/kiplex.cfg"));
  const struct {
    const char* name;
    const char* list;
  } misses[] = {
      {"kiplex.cfg", "missing/;notadir/"},
      {"only.cfg", "closed/"},
      {"dironly.cfg", "two/"},
      {"", "one/"},
      {"/nowhere/kiplex.cfg", "one/"},
  };
  // The last miss shows that the list is not searched for the final part of a full path:
  // "one/kiplex.cfg" exists but is not offered. A directory of the right name does not count
  // either, nor does a file in a directory without the execute bit.
  for (const auto& m : misses)
    EXPECT_EQ(FindOnPath(m.name, m.list), "") << m.name << " in " << m.list;

  // The list alone: the current directory only where the list names it.
  EXPECT_EQ(FindInList("local.cfg", "one/"), "");
  EXPECT_EQ(FindInList("local.cfg", "one/;./"), At("local.cfg"));
  EXPECT_EQ(FindInList("kiplex.cfg", "missing/;two/;one/"), At("two/kiplex.cfg"));
}

TEST_F(FileNameLayer, FreeSpaceOfDisksAndMemoryNames) {
  WriteFile("refs.bib", "x");
  EXPECT_GT(FreeSpace("refs.bib"), 0);
  // The file need not exist yet, but its directory must: the same name under "missing/" gives -1.
  EXPECT_GT(FreeSpace("new.aux"), 0);
  EXPECT_EQ(FreeSpace("missing/new.aux"), -1);
  EXPECT_EQ(FreeSpace(""), -1);
  EXPECT_EQ(FreeSpace("a*b.aux"), -1);
  EXPECT_EQ(FreeSpace("[XMS]"), XmsFreeBytes());
  EXPECT_EQ(FreeSpace("[xms]"), XmsFreeBytes());
  EXPECT_EQ(FreeSpace("[Ems]"), EmsFreeBytes());
  EXPECT_EQ(XmsFreeBytes(), XmsPool().Capacity());
  EXPECT_EQ(EmsFreeBytes(), EmsPool().Capacity());
  // With the made-up answer in place the result is exactly 4096, so FreeSpace passes on what the
  // installed file system reports.
  host::InjectFreeSpace(4096);
  EXPECT_EQ(FreeSpace("refs.bib"), 4096);
}

TEST_F(FileNameLayer, SameFileBySameDeviceAndInode) {
  WriteFile("refs.bib", "x");
  WriteFile("other.bib", "x");
  fs::create_hard_link("refs.bib", "hard.bib");
  fs::create_symlink("refs.bib", "soft.bib");
  // Hard and symbolic links both lead to the same inode. "other.bib" has equal content but an
  // inode of its own, so content plays no part.
  EXPECT_TRUE(SameFile("refs.bib", "./hard.bib"));
  EXPECT_TRUE(SameFile("soft.bib", At("refs.bib")));
  EXPECT_FALSE(SameFile("refs.bib", "other.bib"));
  EXPECT_FALSE(SameFile("refs.bib", "missing.bib"));
  // A file still to be created is judged by where it would lie, so "missing.bib" qualifies; a
  // memory name or a path in a missing directory does not.
  EXPECT_TRUE(SameFileSystem("refs.bib", "missing.bib"));
  EXPECT_FALSE(SameFileSystem("refs.bib", "[xms]"));
  EXPECT_FALSE(SameFileSystem("refs.bib", "/nonexistent-dir/x"));
}

}  // namespace
}  // namespace kiplex
