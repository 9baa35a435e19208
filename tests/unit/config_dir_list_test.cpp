/*
 * Checks how NormaliseDirList turns a configured directory list into its standard form: elements
 * separated by ";", real directories absolute and ending in "/", duplicates dropped. Relative
 * elements depend on the current directory, so the fixture moves into a directory of its own and
 * keeps its path for the expected values. The list's name decides whether names in brackets such
 * as [xms] are allowed, and it also heads the box shown for an invalid directory.
 */
#include <cstdlib>

#include "config/dir_list.h"
#include "config_test_support.h"

namespace kiplex {
namespace testing_config {
namespace {

class DirListTest : public ConfigTest {
 protected:
  void SetUp() override {
    ConfigTest::SetUp();
    std::filesystem::create_directories(dir_ / "Here");
    std::filesystem::current_path(dir_ / "Here");
    // The path is read back instead of taken from dir_, because the system may report it
    // differently, for example with symbolic links resolved.
    here_ = std::filesystem::current_path().string() + "/";
  }
  std::string here_;
};

TEST_F(DirListTest, NormalisesElements) {
  // Inside a variable ":" separates directories as ";" does, and the second /var/Bib has to vanish
  // as a duplicate.
  setenv("KIPLEX_TEST_DIRS", "/var/Bib:/usr/share/bib; /var/Bib", 1);
  struct Case {
    const char* text;
    const char* name;
    std::string expected;
  };
  // SUB, HERE and C:TMP stand for results below the current directory and are filled in by the
  // loop. Names in brackets are lowered, keep no trailing slash and also count as duplicates when
  // they differ in case alone. A variable may be written with or without the closing "%", and an
  // unset one adds nothing.
  const Case cases[] = {
      {"", "AuxDir", ""},
      {"  ", "AuxDir", ""},
      {"/tmp; /tmp/", "AuxDir", "/tmp/"},        // duplicate dropped
      {"\\tmp\\Bib\\", "SwapDir", "/tmp/Bib/"},  // backslashes become "/", case kept
      {"/tmp//x/", "SwapDir", "/tmp/x/"},
      {";;/a;;/b;", "SwapDir", "/a/;/b/"},  // no empty elements
      {"(/a)(/b)", "SwapDir", "/a/;/b/"},
      {"Sub", "TexInputs", "SUB"},  // relative: made absolute
      {".", "TexInputs", "HERE"},
      {"../Here", "TexInputs", "HERE"},
      {"c:\\tmp; c:\\tmp\\", "AuxDir", "C:TMP"},  // ":" is an ordinary character
      {"[XMS]", "AuxDir", "[xms]"},
      {"[bibdir]\\; [xms]; [EMS]/", "CmdLine AuxDir", "[bibdir];[xms];[ems]"},
      {"[bibdir]; [BibDir]", "AuxDir", "[bibdir]"},
      {"%KIPLEX_TEST_DIRS", "TexInputs", "/var/Bib/;/usr/share/bib/"},
      {"/x;%KIPLEX_TEST_DIRS%;/x", "TexInputs", "/x/;/var/Bib/;/usr/share/bib/"},
      {"%KIPLEX_NO_SUCH_VARIABLE", "TexInputs", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string expected = c.expected;
    if (expected == "SUB") expected = here_ + "Sub/";
    if (expected == "HERE") expected = here_;
    if (expected == "C:TMP") expected = here_ + "c:/tmp/";
    EXPECT_EQ(NormaliseDirList(c.text, c.name, TheUserReporter()), expected);
  }
  unsetenv("KIPLEX_TEST_DIRS");
}

// Outside an AuxDir list "[xms]" is an ordinary relative name. From the current directory "/" it
// becomes "/[xms]/", which is rejected with a box while the valid /tmp is kept.
TEST_F(DirListTest, PseudoDirectoriesOnlyInAuxLists) {
  std::filesystem::current_path("/");
  LoadResult r = Run(
      [] { EXPECT_EQ(NormaliseDirList("[xms]; /tmp", "SwapDir", TheUserReporter()), "/tmp/"); });
  EXPECT_TRUE(r.BoxShowed(" SwapDir: \"/[xms]/\" not a valid directory name! "));
  // Two pseudo-directories in one element make it a (bad) real directory.
  r = Run([] { EXPECT_EQ(NormaliseDirList("[xms][ems]", "AuxDir", TheUserReporter()), ""); });
  EXPECT_TRUE(r.BoxShowed("AuxDir: \"/[xms][ems]/\" not a valid directory name!"));
}

// A directory name with "*" or "?" is invalid. With an empty list name it is left out without a
// box, and in both cases the remaining elements survive.
TEST_F(DirListTest, BadDirectoriesAreDroppedQuietlyWithoutAListName) {
  LoadResult r =
      Run([] { EXPECT_EQ(NormaliseDirList("/a*b;/ok", "", TheUserReporter()), "/ok/"); });
  EXPECT_TRUE(r.boxes.empty());
  r = Run([] { EXPECT_EQ(NormaliseDirList("/a?b;/ok", "TexInputs", TheUserReporter()), "/ok/"); });
  EXPECT_TRUE(r.BoxShowed(" TexInputs: \"/a?b/\" not a valid directory name! "));
}

}  // namespace
}  // namespace testing_config
}  // namespace kiplex
