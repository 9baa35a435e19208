#include "store/aux_file.h"

#include <filesystem>

#include "config/parameters.h"
#include "headless_fixture.h"
#include "host/filesystem.h"
#include "store/bibfiles.h"
#include "temp_dir.h"
#include "tui/widgets.h"

namespace kiplex {
namespace {

namespace fs = std::filesystem;

// Choosing the aux file for the bibliography file bib/refs.bib of a fresh
// directory; boxes are answered by the scripted keys.
class AuxFileTest : public HeadlessTest {
 protected:
  testing_files::TempDir dir;
  void SetUp() override {
    HeadlessTest::SetUp();
    fs::create_directories(dir.Path("bib"));
    fs::create_directories(dir.Path("aux"));
    BibFiles.currentName = dir.Path("bib/refs.bib");
    testing_files::WriteFile(BibFiles.currentName, "@book{a, title = {T}}\n");
  }
  std::string Choose(bool xms = true, bool ems = true) {
    std::string aux;
    ChooseAuxFile(aux, 20480, xms, ems, false);
    EXPECT_TRUE(ScriptDone());
    return aux;
  }
  static size_t FilesIn(const std::string& directory) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(directory), {}));
  }
  // Whether a box holding `text` is on the screen: the rows inside the
  // frames, joined, hold it (a long text runs over several rows).
  static bool Shown(const std::string& text) {
    std::u32string inside;
    for (int r = 1; r <= kScreenRows; ++r) {
      int left = 0, right = 0;
      for (int c = 1; c <= kScreenCols; ++c)
        if (GetCharAt(r, c) == U'║') (left == 0 ? left : right) = c;
      for (int c = left + 1; c < right; ++c) inside += GetCharAt(r, c);
    }
    return EncodeUtf8(inside).find(text) != std::string::npos;
  }
  void ExpectBox(const std::string& text) {
    WhileWaiting([text] { EXPECT_TRUE(Shown(text)) << text; });
    Type("\r");
  }
};

TEST_F(AuxFileTest, BibdirPutsTheAuxFileBesideTheBibliographyAndLeavesNoFile) {
  Params.auxDir = "[bibdir];" + dir.Path("aux/");
  const std::string aux = Choose();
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
  fs::permissions(dir.Path("ro"), fs::perms::owner_read | fs::perms::owner_exec);
  Params.auxDir = dir.Path("ro/") + ";" + dir.Path("aux/");
  DebugMessages = true;
  ExpectBox(" Auxdir: Couldn't write to \"" + dir.Path("ro/") + "\". ");
  WhileWaiting([] { EXPECT_TRUE(Shown(" Aux file is \"")); });
  Type("\r");
  const std::string aux = Choose();
  EXPECT_EQ(aux.rfind(dir.Path("aux/"), 0), 0u) << aux;
  EXPECT_EQ(FilesIn(dir.Path("ro")), 0u);
}

TEST_F(AuxFileTest, AFixedNameShortOfSpaceAsksWhetherToUseIt) {
  Params.auxDir = "[bibdir]";
  Params.auxName1 = dir.Path("aux/work.tmp");
  host::InjectFreeSpace(1000);
  const std::string question =
      " Not enough disk space in drive " + dir.Path("aux/") + ": for auxiliary file. ";
  WhileWaiting([question] {
    EXPECT_TRUE(Shown(question));
    EXPECT_TRUE(Shown("│ Disable file edit │"));
    EXPECT_TRUE(Shown("│ Use anyway │"));
  });
  Type("\r");
  EXPECT_EQ(Choose(), "");
  Type(Ext(kScanRight) + "\r");
  EXPECT_EQ(Choose(), dir.Path("aux/work.tmp"));
  EXPECT_EQ(FilesIn(dir.Path("aux")), 0u);
}

TEST_F(AuxFileTest, AFixedNameThatCannotBeWrittenDisablesEditing) {
  Params.auxDir = "[bibdir]";
  Params.auxName1 = dir.Path("missing/work.tmp");
  ExpectBox(" Can't write to AuxName \"" + dir.Path("missing/work.tmp") +
            "\" - file editing disabled. ");
  EXPECT_EQ(Choose(), "");
  Params.auxName1 = "[xms]";
  ExpectBox(" Can't write to AuxName \"[xms]\" - file editing disabled. ");
  EXPECT_EQ(Choose(false, true), "");
}

// No place in the list offers enough room: the user is asked for another
// list in a box of 76 columns; an empty answer switches editing off.
TEST_F(AuxFileTest, WhenNoPlaceServesANewListIsAskedFor) {
  Params.auxDir = dir.Path("aux/");
  host::InjectFreeSpace(1000);
  DebugMessages = true;
  ExpectBox(" Auxdir: Not enough free space in \"" + dir.Path("aux/") + "\". ");
  ExpectBox(" Can't find a good aux directory! ");
  WhileWaiting([this] {
    EXPECT_EQ(Row(10, 4, 4), "╔");
    EXPECT_EQ(Row(10, 79, 79), "╗");
    EXPECT_EQ(Row(12, 4, 4), "╚");
    EXPECT_EQ(Row(11, 5, 23), " Enter new AuxDir: ");
    EXPECT_EQ(Row(11, 24, 24 + dir.Path("aux/").size() - 1), dir.Path("aux/"));
  });
  Type("\x1b\r");  // Esc empties the line
  ExpectBox(" Aux file is \"\" ");
  EXPECT_EQ(Choose(), "");
  EXPECT_EQ(Params.auxDir, "");
  EXPECT_EQ(FilesIn(dir.Path("aux")), 0u);
}

TEST_F(AuxFileTest, TheNewListIsTriedAgain) {
  Params.auxDir = dir.Path("aux/");
  host::InjectFreeSpace(1000);
  Type("\r");  // " Can't find a good aux directory! "
  WhileWaiting([] { host::ClearFaults(); });
  Type("\x1b" + dir.Path("bib") + "\r");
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
  ChooseAuxFile(aux, 100, true, true, true);
  EXPECT_TRUE(fs::exists(dir.Path("bib/old.tmp")));
  aux = dir.Path("bib/old.tmp");
  ChooseAuxFile(aux, 100, true, true, false);
  EXPECT_FALSE(fs::exists(dir.Path("bib/old.tmp")));
  EXPECT_EQ(aux.rfind(dir.Path("aux/"), 0), 0u) << aux;
}

}  // namespace
}  // namespace kiplex
