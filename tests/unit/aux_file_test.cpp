/*
 * Checks how ChooseAuxFile picks the place for the auxiliary file. A test sets the list in
 * Params.auxDir, and sometimes a fixed name in Params.auxName1, then queues the boxes it expects
 * and calls the chooser. The result is judged by the returned name, by the files left on disk and
 * by Params.auxDir, which a new answer replaces. An empty name means that file editing is
 * disabled. Boxes must be queued before the call, since the reporter answers them while the
 * chooser runs.
 */
#include "store/aux_file.h"

#include <filesystem>
#include <functional>

#include "config/parameters.h"
#include "faulty_filesystem.h"
#include "fresh_globals.h"
#include "host/filesystem.h"
#include "scripted_reporter.h"
#include "store/store.h"
#include "temp_dir.h"

namespace kiplex {
namespace {

namespace fs = std::filesystem;

// Choosing the aux file for the bibliography file bib/refs.bib of a fresh
// directory; boxes are answered by the scripted reporter.
class AuxFileTest : public FreshGlobalsTest {
 protected:
  testing_files::TempDir dir;
  ScriptedReporter reporter;
  Store store;
  void SetUp() override {
    fs::create_directories(dir.Path("bib"));
    fs::create_directories(dir.Path("aux"));
    store.files.currentName = dir.Path("bib/refs.bib");
    testing_files::WriteFile(store.files.currentName, "@book{a, title = {T}}\n");
  }
  // Starts from an empty name, so there is no old file to erase, and fails if a queued box was not
  // shown. The 20480 asked for is more than the 1000 some tests inject as free space, which makes
  // every directory too small.
  std::string Choose(bool xms = true, bool ems = true) {
    std::string aux;
    store.xmsAllowed = xms;
    store.emsAllowed = ems;
    ChooseAuxFile(store, aux, 20480, false, reporter);
    EXPECT_TRUE(reporter.Done());
    return aux;
  }
  static size_t FilesIn(const std::string& directory) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(directory), {}));
  }
  // The text may be just the beginning of the box. atBox runs while the box is being answered, so
  // a test can change conditions halfway through a call.
  void ExpectBox(const std::string& text, const std::string& answer = "",
                 std::function<void()> atBox = nullptr) {
    reporter.Expect(text, answer, std::move(atBox));
  }
};

TEST_F(AuxFileTest, BibdirPutsTheAuxFileBesideTheBibliographyAndLeavesNoFile) {
  Params.auxDir = "[bibdir];" + dir.Path("aux/");
  const std::string aux = Choose();
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(aux.rfind(dir.Path("bib/"), 0), 0u) << aux;
  EXPECT_GT(aux.size(), dir.Path("bib/").size());
  EXPECT_EQ(FilesIn(dir.Path("bib")), 1u);  // only refs.bib: the proved file is gone
}

TEST_F(AuxFileTest, MemoryPlacesServeWhenAllowed) {
  const struct {
    std::string list;
    bool xms, ems;
    std::string aux;  // "dir" for a file in aux/
  } cases[] = {
      {"[xms];[ems]", true, true, "[xms]"},
      {"[ems];[xms]", true, true, "[ems]"},
      {"[xms];[ems]", false, true, "[ems]"},
      {"[xms];[ems];" + dir.Path("aux/"), false, false, "dir"},
  };
  // A memory place is returned as its own mark. With xms refused, "[xms];[ems]" moves on to
  // "[ems]"; with both refused, the search reaches the directory.
  for (const auto& c : cases) {
    Params.auxDir = c.list;
    const std::string aux = Choose(c.xms, c.ems);
    if (c.aux == "dir") {
      EXPECT_EQ(aux.rfind(dir.Path("aux/"), 0), 0u) << aux;
    } else {
      EXPECT_EQ(aux, c.aux) << c.list;
    }
  }
}

TEST_F(AuxFileTest, ADirectoryThatCannotBeWrittenIsPassedOver) {
  fs::create_directories(dir.Path("ro"));
  // Read and search rights stay, so FilesIn can still list the directory below.
  fs::permissions(dir.Path("ro"), fs::perms::owner_read | fs::perms::owner_exec);
  Params.auxDir = dir.Path("ro/") + ";" + dir.Path("aux/");
  // Makes the chooser report each rejected place and the final choice; without it these two boxes
  // would not appear.
  store.debugMessages = true;
  ExpectBox(" Auxdir: Couldn't write to \"" + dir.Path("ro/") + "\". ");
  ExpectBox(" Aux file is \"");
  const std::string aux = Choose();
  EXPECT_EQ(aux.rfind(dir.Path("aux/"), 0), 0u) << aux;
  EXPECT_EQ(FilesIn(dir.Path("ro")), 0u);
}

TEST_F(AuxFileTest, AFixedNameShortOfSpaceAsksWhetherToUseIt) {
  // The list must not be empty, or editing would be disabled before the fixed name counts.
  Params.auxDir = "[bibdir]";
  Params.auxName1 = dir.Path("aux/work.tmp");
  host::InjectFreeSpace(1000);
  const std::string question =
      " Not enough disk space in drive " + dir.Path("aux/") + ": for auxiliary file. ";
  ExpectBox(question, "Disable file edit");
  EXPECT_EQ(Choose(), "");
  ExpectBox(question, "Use anyway");
  EXPECT_EQ(Choose(), dir.Path("aux/work.tmp"));
  EXPECT_EQ(FilesIn(dir.Path("aux")), 0u);
}

TEST_F(AuxFileTest, AFixedNameThatCannotBeWrittenDisablesEditing) {
  Params.auxDir = "[bibdir]";
  Params.auxName1 = dir.Path("missing/work.tmp");
  ExpectBox(" Can't write to AuxName \"" + dir.Path("missing/work.tmp") +
            "\" - file editing disabled. ");
  EXPECT_EQ(Choose(), "");
  // A memory mark as fixed name fails the same way when xms is refused; ems, though allowed, is
  // not used instead.
  Params.auxName1 = "[xms]";
  ExpectBox(" Can't write to AuxName \"[xms]\" - file editing disabled. ");
  EXPECT_EQ(Choose(false, true), "");
}

// No place in the list offers enough room: the user is asked for another
// list, shown the one there was; an empty answer switches editing off.
TEST_F(AuxFileTest, WhenNoPlaceServesANewListIsAskedFor) {
  Params.auxDir = dir.Path("aux/");
  host::InjectFreeSpace(1000);
  store.debugMessages = true;
  ExpectBox(" Auxdir: Not enough free space in \"" + dir.Path("aux/") + "\". ");
  ExpectBox(" Can't find a good aux directory! ");
  ExpectBox(" Enter new AuxDir: " + dir.Path("aux/"), "");
  ExpectBox(" Aux file is \"\" ");
  EXPECT_EQ(Choose(), "");
  EXPECT_EQ(Params.auxDir, "");
  EXPECT_EQ(FilesIn(dir.Path("aux")), 0u);
}

TEST_F(AuxFileTest, TheNewListIsTriedAgain) {
  Params.auxDir = dir.Path("aux/");
  host::InjectFreeSpace(1000);
  ExpectBox(" Can't find a good aux directory! ");
  // The space fault is lifted only while this box is open: the first pass must fail and the second
  // succeed. The answer has no trailing slash, but the stored list gets one.
  ExpectBox(" Enter new AuxDir: ", dir.Path("bib"), [] { host::ClearFaults(); });
  const std::string aux = Choose();
  EXPECT_EQ(aux.rfind(dir.Path("bib/"), 0), 0u) << aux;
  EXPECT_EQ(Params.auxDir, dir.Path("bib/"));
}

TEST_F(AuxFileTest, AnEmptyListDisablesEditingEvenWithAFixedName) {
  Params.auxName1 = dir.Path("aux/work.tmp");
  EXPECT_EQ(Choose(), "");
  EXPECT_EQ(FilesIn(dir.Path("aux")), 0u);
}

TEST_F(AuxFileTest, TheOldAuxFileIsErasedUnlessKept) {
  Params.auxDir = dir.Path("aux/");
  std::string aux = dir.Path("bib/old.tmp");
  testing_files::WriteFile(aux, "");
  // Called directly because Choose always begins with an empty name. The fourth argument, true
  // here, keeps the old file.
  ChooseAuxFile(store, aux, 100, true, reporter);
  EXPECT_TRUE(fs::exists(dir.Path("bib/old.tmp")));
  // The first call put its own choice in aux, so the old name is set again before the erasing
  // call.
  aux = dir.Path("bib/old.tmp");
  ChooseAuxFile(store, aux, 100, false, reporter);
  EXPECT_FALSE(fs::exists(dir.Path("bib/old.tmp")));
  EXPECT_EQ(aux.rfind(dir.Path("aux/"), 0), 0u) << aux;
}

}  // namespace
}  // namespace kiplex
