// Saving through the whole program on files as users have them: an entry
// behind another on one line with the same key, and a file deleted by
// another program before the save.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "../unit/temp_dir.h"
#include "session.h"
#include "store/safe_replace.h"

namespace kiplex {
namespace {

TEST(Save, PasteGoesInFrontOfTheEntryShownWhenTwoShareALineAndAKey) {
  ScreenSession s(
      OnFile("@misc{dup, title={One}} @misc{dup, title={Two}}\n@misc{y, title={Y}}\n\n"));
  s.Type("NNN");
  ASSERT_EQ(TopLine(s), "▲ y 3 ▲") << s.Screen();
  s.Type("ECY");  // Cut, so that the name is free again
  s.Type("NN");
  ASSERT_EQ(TopLine(s), "▲ dup 2 ▲");
  ASSERT_TRUE(OnScreen(s, "Two")) << s.Screen();
  s.Type("EP");  // Paste
  EXPECT_EQ(s.ReadFile("refs.bib"),
            "@misc{dup, title={One}} \n@misc{y, title={Y}}\n"
            "@misc{dup, title={Two}}\n\n");
  EXPECT_EQ(TopLine(s), "▲ y 2 ▲");
  s.Type("N");
  EXPECT_EQ(TopLine(s), "▲ dup 3 ▲");
  EXPECT_TRUE(OnScreen(s, "Two")) << s.Screen();
}

TEST(Save, FileDeletedByAnotherProgramIsNotSavedAndTheProgramGoesOn) {
  ScreenSession s(OnFile("@misc{a, title={A}}\n@misc{b, title={B}}\n\n"));
  s.Type("N");
  std::filesystem::remove(s.Dir() / "refs.bib");
  s.Type("EC");
  ASSERT_TRUE(OnScreen(s, " Delete a? ")) << s.Screen();
  s.Type("Y");
  EXPECT_TRUE(OnScreen(s, "changed by another program")) << s.Screen();
  EXPECT_TRUE(OnScreen(s, "clipboard: \"a\".")) << s.Screen();
  EXPECT_FALSE(OnScreen(s, "Backup failed"));
  s.Type("<enter>");
  EXPECT_FALSE(s.Ended());
  EXPECT_FALSE(s.FileExists("refs.bak"));
  EXPECT_FALSE(s.FileExists("refs.bib"));
  s.Type("N");
  EXPECT_EQ(TopLine(s), "▲ b 2 ▲");
}

// Paste and Replace of an entry whose key exists can be backed out of at
// the question for a new name: nothing is written and the entry stays in
// the clipboard for the next try.
TEST(Save, ANameThatExistsCanBeGivenUp) {
  const std::string original = "@misc{a,\n  title = {A}\n}\n@misc{b,\n  title = {B}\n}\n";
  for (const char* giveUp : {"close", "esc"}) {
    SCOPED_TRACE(giveUp);
    ScreenSession s(OnFile(original));
    s.Type("NEO");  // cOpy a
    for (const char* command : {"EP", "NER"}) {
      s.Type(command);
      if (command[1] == 'E') s.Type("Y");  // " Replace ... by ...? "
      ASSERT_TRUE(OnScreen(s, "The name \"a\" already exists!")) << s.Screen();
      s.Type("<enter>");
      ASSERT_TRUE(OnScreen(s, "Enter new entry name:")) << s.Screen();
      if (std::string(giveUp) == "esc") {
        // An emptied name is refused, and the question asked again.
        s.Type("<esc><enter>");
        ASSERT_TRUE(OnScreen(s, " Entry must have a name! ")) << s.Screen();
        s.Type("<enter>");
        ASSERT_TRUE(OnScreen(s, "Enter new entry name:")) << s.Screen();
      }
      s.Click(4, 16);
      EXPECT_FALSE(OnScreen(s, "Enter new entry name:")) << s.Screen();
      EXPECT_FALSE(OnScreen(s, "must have a name")) << s.Screen();
      // The box says why nothing was saved and where the entry is.
      ASSERT_TRUE(OnScreen(s, "The name was given up, so nothing was saved: the entry \"a\" stays"))
          << s.Screen();
      EXPECT_TRUE(OnScreen(s, "clipboard.")) << s.Screen();
      s.Type("<enter>");
      EXPECT_EQ(s.ReadFile("refs.bib"), original);
    }
    s.Type("EP<enter><end>2<enter>");  // the clipboard still holds a: in front of b
    EXPECT_EQ(s.ReadFile("refs.bib"),
              "@misc{a,\n  title = {A}\n}\n@misc{a2,\n  title = {A}\n}\n"
              "@misc{b,\n  title = {B}\n}\n");
  }
}

// After another program changed the file the save is refused once; the
// file is read again at the entry of the same key, so that the next save
// works on the file as it is now.
TEST(Save, AfterAChangeByAnotherProgramTheFileIsReadAgain) {
  ScreenSession s(OnFile("@misc{a,\n  title = {A}\n}\n@misc{b,\n  title = {B}\n}\n"));
  s.Type("NN");
  ASSERT_EQ(TopLine(s), "▲ b 2 ▲");
  const std::string theirs =
      "% theirs\n@misc{new, title={N}}\n@misc{a,\n  title = {A}\n}\n"
      "@misc{b,\n  title = {B}\n}\n";
  { std::ofstream(s.Dir() / "refs.bib", std::ios::binary) << theirs; }
  s.Type("ECY");
  ASSERT_TRUE(OnScreen(s, "changed by another program")) << s.Screen();
  ASSERT_TRUE(OnScreen(s, "read again")) << s.Screen();
  s.Type("<enter>");
  EXPECT_EQ(s.ReadFile("refs.bib"), theirs);
  EXPECT_EQ(TopLine(s), "▲ b 3 ▲") << s.Screen();  // the same key, at its new place
  s.Type("ECY");
  EXPECT_EQ(s.ReadFile("refs.bib"),
            "% theirs\n@misc{new, title={N}}\n@misc{a,\n  title = {A}\n}\n");
}

TEST(Save, CuttingTheOnlyEntryLeavesTheWindowEmpty) {
  ScreenSession s(OnFile("@misc{only,\n  title = {Alone}\n}\n\n"));
  s.Type("N");
  ASSERT_TRUE(OnScreen(s, "Alone")) << s.Screen();
  s.Type("ECY");
  EXPECT_EQ(s.ReadFile("refs.bib").find("only"), std::string::npos);
  EXPECT_FALSE(OnScreen(s, "Alone")) << s.Screen();
  EXPECT_EQ(TopLine(s), "▲ ▲");
  EXPECT_NE(s.Row(25).find("refs.bib"), std::string::npos) << s.Screen();
}

// What a killed run left beside the file is dealt with at the next start:
// its temporaries go (said once), and a recovery file is offered back.
class Leftovers : public testing::Test {
 protected:
  testing_files::TempDir dir;
  std::string bib = dir.Path("refs.bib");
  SessionOptions Options() const {
    SessionOptions options;
    options.args = {bib};
    return options;
  }
};

TEST_F(Leftovers, AStartRemovesTheTemporariesAnEarlierRunLeftAndSaysSoOnce) {
  namespace fs = std::filesystem;
  testing_files::WriteFile(bib, "@misc{a, title={A}}\n");
  const char* const stale[] = {".kiplex-Ab12Cd.tmp", ".kiplex-zz99yy.tmp"};
  const char* const kept[] = {".kiplex-note.tmp", "kiplex-Ab12Cd.tmp", ".kiplex-Ab12Cd.tmpx",
                              ".kiplex-new123.tmp"};
  for (const char* name : stale) testing_files::WriteFile(dir.Path(name), "left");
  for (const char* name : kept) testing_files::WriteFile(dir.Path(name), "keep");
  const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const char* name : stale) fs::last_write_time(dir.Path(name), past);
  for (int i = 0; i < 3; ++i) fs::last_write_time(dir.Path(kept[i]), past);
  // ".kiplex-new123.tmp" is newer than this run: another run's, it stays.
  fs::last_write_time(dir.Path(kept[3]),
                      fs::file_time_type::clock::now() + std::chrono::minutes(1));
  ScreenSession s(Options());
  EXPECT_TRUE(OnScreen(s, " Removed 2 temporary files left by an earlier run. ")) << s.Screen();
  s.Type("<enter>");
  EXPECT_FALSE(OnScreen(s, "Removed")) << s.Screen();
  for (const char* name : stale) EXPECT_FALSE(fs::exists(dir.Path(name))) << name;
  for (const char* name : kept) EXPECT_TRUE(fs::exists(dir.Path(name))) << name;
  s.Type("N");
  EXPECT_EQ(TopLine(s), "▲ a 1 ▲") << s.Screen();
}

TEST_F(Leftovers, AStartOffersTheRecoveryFileOfASaveThatWasStopped) {
  const std::string torn = "@misc{new, title={New}}\n@misc{b, tit";
  const std::string saved = "@misc{new, title={New}}\n@misc{b, title={B}}\n";
  struct Case {
    const char* answer;
    std::string bibAfter;
    bool recoveryStays;
  };
  for (const Case& c : {Case{"Y", saved, false}, Case{"N", torn, true}}) {
    SCOPED_TRACE(c.answer);
    testing_files::WriteFile(bib, torn);
    const std::string recovery = RecoveryName(dir.Path(""), bib);
    testing_files::WriteFile(recovery, saved);
    ScreenSession s(Options());
    ASSERT_TRUE(OnScreen(s, "refs.bib was being saved when the") && OnScreen(s, "restore it?"))
        << s.Screen();
    s.Type(c.answer);
    EXPECT_EQ(testing_files::ReadFile(bib), c.bibAfter);
    EXPECT_EQ(std::filesystem::exists(recovery), c.recoveryStays);
    // The file is read as it now is, and can be saved.
    s.Type("N");
    EXPECT_EQ(TopLine(s), "▲ new 1 ▲") << s.Screen();
    if (c.answer[0] == 'Y') {
      s.Type("ECY");
      EXPECT_EQ(testing_files::ReadFile(bib), "@misc{b, title={B}}\n");
    }
    std::filesystem::remove(recovery);
  }
}

// A file first named later in the run (here in the Files dialog) is looked
// at as at start: the temporaries an earlier run left in its directory go,
// and its recovery file is offered. A file looked at once is not again.
TEST_F(Leftovers, AFileFirstNamedInTheFilesDialogIsLookedAtAsAtStart) {
  namespace fs = std::filesystem;
  testing_files::WriteFile(bib, "@misc{a, title={A}}\n");
  fs::create_directory(dir.Path("sub"));
  const std::string later = dir.Path("sub/later.bib");
  const std::string torn = "@misc{new, title={New}}\n@misc{b, tit";
  const std::string saved = "@misc{new, title={New}}\n@misc{b, title={B}}\n";
  testing_files::WriteFile(later, torn);
  const std::string recovery = RecoveryName(dir.Path("sub/"), later);
  testing_files::WriteFile(recovery, saved);
  const std::string stale = dir.Path("sub/.kiplex-Ab12Cd.tmp");
  testing_files::WriteFile(stale, "left");
  fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(1));
  ScreenSession s(Options());
  EXPECT_FALSE(OnScreen(s, "restore it?")) << s.Screen();
  EXPECT_TRUE(fs::exists(stale));
  s.Type("F2 " + later + "<enter>2C<enter>");
  EXPECT_TRUE(OnScreen(s, " Removed 1 temporary file left by an earlier run. ")) << s.Screen();
  EXPECT_FALSE(fs::exists(stale));
  s.Type("<enter>");
  ASSERT_TRUE(OnScreen(s, "later.bib was being saved when the") && OnScreen(s, "restore it?"))
      << s.Screen();
  s.Type("Y");
  EXPECT_EQ(testing_files::ReadFile(later), saved);
  EXPECT_FALSE(fs::exists(recovery));
  s.Type("N");
  EXPECT_EQ(TopLine(s), "▲ new 1 ▲") << s.Screen();
  // Back to the first file and to the second again: nothing more is asked.
  testing_files::WriteFile(recovery, saved);
  s.Type("F1C<enter>");
  EXPECT_NE(s.Row(25).find("refs.bib"), std::string::npos) << s.Screen();
  s.Type("F2C<enter>");
  EXPECT_FALSE(OnScreen(s, "restore it?")) << s.Screen();
  EXPECT_NE(s.Row(25).find("later.bib"), std::string::npos) << s.Screen();
  EXPECT_TRUE(fs::exists(recovery));
}

// A file with a second name (a hard link) keeps it: it is saved in place,
// through the recovery file, and the first save says so; the backup is a
// file of its own with the old contents.
TEST_F(Leftovers, AFileWithOtherNamesIsSavedInPlaceAndKeepsThem) {
  const std::string original = "@misc{a, title={A}}\n@misc{b, title={B}}\n";
  testing_files::WriteFile(bib, original);
  std::filesystem::create_hard_link(bib, dir.Path("other.bib"));
  ScreenSession s(Options());
  s.Type("NECY");
  EXPECT_TRUE(OnScreen(s, "has more than one name (hard links)")) << s.Screen();
  s.Type("<enter>");
  EXPECT_EQ(testing_files::ReadFile(bib), "@misc{b, title={B}}\n");
  EXPECT_EQ(testing_files::ReadFile(dir.Path("other.bib")), "@misc{b, title={B}}\n");
  EXPECT_EQ(testing_files::ReadFile(dir.Path("refs.bak")), original);
  EXPECT_EQ(std::filesystem::hard_link_count(dir.Path("refs.bak")), 1u);
  s.Type("ECY");  // the second save says nothing more
  EXPECT_FALSE(OnScreen(s, "hard links")) << s.Screen();
  EXPECT_EQ(testing_files::ReadFile(dir.Path("other.bib")), "");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path("")))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"other.bib", "refs.bak", "refs.bib"}));
}

}  // namespace
}  // namespace kiplex
