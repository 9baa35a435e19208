// The entry-name list: where it is placed, what it holds, and the questions
// of the name check.
#include "edit/name_list.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/user_reporter.h"
#include "rebuild_fixture.h"
#include "tui/widgets.h"

namespace kiplex {
namespace {

namespace fs = std::filesystem;

// BuildNameList fills both list and listName. TearDown hands them to DisposeStreamAndErase even
// where a test opened no list, so that call has to cope with a null stream.
class NameList : public ScreenRebuildTest {
 protected:
  std::unique_ptr<TextStream> list;
  std::string listName;

  void SetUp() override {
    ScreenRebuildTest::SetUp();
    Params.checkDuplicate = true;
  }
  void TearDown() override {
    DisposeStreamAndErase(list, listName);
    ScreenRebuildTest::TearDown();
  }
  // Reads the list from its start and then closes it, so a test calls this after its other uses of
  // the stream. The list must not be null.
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    list->Seek(0);
    list->Reset();
    std::string line;
    while (!list->Eof()) {
      list->ReadLine(line);
      lines.push_back(line);
    }
    list->Close();
    return lines;
  }
};

TEST_F(NameList, HoldsEveryLabelButTheOldName) {
  // The labels in order are a, b, c, b. Both entries named b are left out, whatever their type,
  // which leaves a and c.
  UseText("@misc{a, title={A}}\n@book{b,\n}\n@misc{c}\n@misc{b, title={again}}\n\n");
  Params.auxName2 = dir.Path("names.lst");
  Entry work;
  BuildNameList(store, list, p, listName, work, "b", TheUserReporter());
  EXPECT_EQ(listName, dir.Path("names.lst"));
  EXPECT_EQ(Lines(), (std::vector<std::string>{"a", "c"}));
}

TEST_F(NameList, NeverSharesTheFixedAuxFile) {
  UseText("@misc{a, title={A}}\n\n");
  Params.auxDir = "[bibdir]";
  // The configured name is made equal to the store's own auxiliary file, so the list has to end up
  // under another name.
  Params.auxName1 = store.auxFileName;
  Entry work;
  BuildNameList(store, list, p, listName, work, "", TheUserReporter());
  ASSERT_TRUE(list);
  EXPECT_NE(listName, store.auxFileName);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"a"}));
}

TEST_F(NameList, WithoutAPlaceTheCheckIsSwitchedOff) {
  UseText("@misc{a, title={A}}\n\n");
  Params.auxDir = "";
  Entry work;
  // The box opens inside BuildNameList, so its answer has to be queued before the call.
  ExpectBox("Can't open aux list file - CheckDuplicate deactivated!", "\r");
  BuildNameList(store, list, p, listName, work, "", TheUserReporter());
  EXPECT_TRUE(ScriptDone());
  EXPECT_FALSE(list);
  EXPECT_FALSE(Params.checkDuplicate);
  std::string name = "a";
  CheckEntryName(list.get(), name);  // no check, no question
  EXPECT_EQ(name, "a");
}

TEST_F(NameList, AcceptedSimilarNameIsStillComparedWithTheRest) {
  UseText("@misc{DOE84, title={A}}\n@misc{doe84, title={B}}\n\n");
  Params.auxDir = "[xms]";
  Entry work;
  BuildNameList(store, list, p, listName, work, "", TheUserReporter());
  EXPECT_EQ(listName, "[xms]");
  std::string name = "doe84";
  // Names are compared in file order: DOE84 differs only in case and is accepted with A, then
  // doe84 matches exactly and brings the second box.
  ExpectBox(" \"doe84\" is similar to \"DOE84\"! ", "A");
  ExpectBox(" The name \"doe84\" already exists! ", "\r");
  // End moves behind the offered name before x is typed, so doe84 becomes doe84x.
  AtBox([] { EXPECT_TRUE(OnScreen("Enter new entry name:")); }, Ext(kScanEnd));
  Type("x\r");
  CheckEntryName(list.get(), name);
  EXPECT_TRUE(ScriptDone());
  EXPECT_EQ(name, "doe84x");
}

TEST_F(NameList, EmptyNameIsRefused) {
  UseText("@misc{a, title={A}}\n\n");
  // With the duplicate check off and no list at all, an empty name must still be refused.
  Params.checkDuplicate = false;
  std::string name;
  ExpectBox(" Entry must have a name! ", "\r");
  Type("n\r");
  CheckEntryName(nullptr, name);
  EXPECT_EQ(name, "n");
}

// A name that exists can be backed out of with the close button of the
// question (it comes back empty, and the save is given up); leaving the
// question empty is refused as any empty name is, and asked again.
TEST_F(NameList, TheNewNameQuestionCanBeGivenUp) {
  UseText("@misc{a, title={A}}\n\n");
  Params.auxDir = "[xms]";
  Entry work;
  for (bool emptiedFirst : {false, true}) {
    SCOPED_TRACE(emptiedFirst ? "Esc, Enter, then the close button" : "close button");
    BuildNameList(store, list, p, listName, work, "", TheUserReporter());
    std::string name = "a";
    ExpectBox(" The name \"a\" already exists! ", "\r");
    if (emptiedFirst) {
      // Esc clears the offered name and Enter submits it empty, which brings the refusal and then
      // the question again.
      Type("\x1b\r");
      ExpectBox(" Entry must have a name! ", "\r");
    }
    AtBox([] { EXPECT_EQ(Row(4, 15, 17), "[■]"); }, "");
    Click(4, 16);
    CheckEntryName(list.get(), name);
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(name, "");
    // The next pass builds its list into the same variables, so this one is disposed of first.
    DisposeStreamAndErase(list, listName);
  }
}

}  // namespace
}  // namespace kiplex
