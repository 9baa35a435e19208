#include "session.h"

#include <gtest/gtest.h>

namespace kiplex {
namespace {

TEST(Session, ShowsTheProgramsScreen) {
  Session s;
  EXPECT_EQ(s.CharAt(2, 1), U'╔');
  EXPECT_EQ(s.CharAt(2, 80), U'╗');
  EXPECT_EQ(s.CharAt(13, 1), U'║');
  EXPECT_EQ(s.CharAt(25, 80), U'╝');
  EXPECT_EQ(s.Row(25).substr(0, 9), "╚══");
  EXPECT_FALSE(s.Ended());
}

TEST(Session, UnwindsAWaitingProgramAndStartsAfreshAfterwards) {
  for (int run = 0; run < 3; ++run) {
    Session s;
    EXPECT_FALSE(s.Ended());
  }
}

TEST(Session, MakesTheFilesInTheProgramsWorkingDirectory) {
  SessionOptions options;
  options.files["refs.bib"] = "@book{a, title = {T}}\n";
  options.files["sub/notes.txt"] = "x";
  Session s(options);
  EXPECT_EQ(std::filesystem::current_path(), s.Dir());
  EXPECT_EQ(s.ReadFile("refs.bib"), "@book{a, title = {T}}\n");
  EXPECT_TRUE(s.FileExists("sub/notes.txt"));
  EXPECT_FALSE(s.FileExists("other.bib"));
}

}  // namespace
}  // namespace kiplex
