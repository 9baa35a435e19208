// Entries added to a file: written one after another at a line through the
// aux file, or appended to the file itself. A disk that fills writes
// nothing; an aux place that runs short between entries moves with every
// entry written so far.
#include "store/insertion.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "files/filenames.h"
#include "rebuild_fixture.h"

namespace kiplex {
namespace {

namespace fs = std::filesystem;

const std::string kOriginal = "% head\n@misc{a, title={A}}\n\n@misc{b, title={B}}\n% tail\n";

class Insertion : public RebuildTest {
 protected:
  Entry first = MakeEntry("misc", "x1", {{"title", "One"}});
  Entry second = MakeEntry("misc", "x2", {{"title", "Two"}});
  Entry third = MakeEntry("misc", "x3", {{"title", "Three"}});

  void SetUp() override {
    RebuildTest::SetUp();
    UseOriginal();
  }
  // The original file, its backup made already.
  void UseOriginal() {
    UseText(kOriginal);
    store.files.backupDone = true;
  }
  // In front of entry b (line 4), or appended.
  std::unique_ptr<EntryOutput> Output(bool append) {
    return append ? AppendEntries(store, reporter) : InsertEntries(store, 4, 0, false, p, reporter);
  }
  // At both places, in front of entry b and appended: the original file
  // with its backup made, and the output opened there with the first entry
  // written, handed to `check`.
  void AtBothPlaces(const std::function<void(bool append, EntryOutput& out)>& check) {
    for (bool append : {false, true}) {
      SCOPED_TRACE(append ? "appended" : "at a line");
      UseOriginal();
      std::unique_ptr<EntryOutput> out = Output(append);
      ASSERT_TRUE(out->Open());
      ASSERT_TRUE(out->Write(first));
      check(append, *out);
    }
  }
  // Every box shown, and the file alone in its directory, with `text`.
  void ExpectNothingSaved(const std::string& text) {
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(OnDisk(), text);
    EXPECT_EQ(Names(), std::vector<std::string>{"test.bib"});
  }
  std::string Expected(bool append, const std::string& entries) const {
    return append ? kOriginal + entries
                  : "% head\n@misc{a, title={A}}\n\n" + entries + "@misc{b, title={B}}\n% tail\n";
  }
};

TEST_F(Insertion, EntriesLandTogetherAtTheirPlaceAndNothingElseChanges) {
  AtBothPlaces([&](bool append, EntryOutput& out) {
    EXPECT_EQ(OnDisk(), kOriginal) << "written before the output was finished";
    ASSERT_TRUE(out.Write(second));
    EXPECT_EQ(out.Finish(), SaveOutcome::kSaved);
    EXPECT_EQ(OnDisk(), Expected(append, Written(first) + Written(second)));
    EXPECT_EQ(out.LastHeaderLine(), append ? 9 : 7);
    EXPECT_EQ(Names(), std::vector<std::string>{"test.bib"});
    EXPECT_TRUE(ScriptDone());
  });
}

TEST_F(Insertion, LineEndsAndALastLineWithoutOneAreKeptForAppendedEntries) {
  UseText("@misc{a, title={A}}\r\n% no end");
  std::unique_ptr<EntryOutput> out = Output(true);
  ASSERT_TRUE(out->Open());
  ASSERT_TRUE(out->Write(first));
  ASSERT_EQ(out->Finish(), SaveOutcome::kSaved);
  EXPECT_EQ(OnDisk(), "@misc{a, title={A}}\r\n% no end\r\n" + Written(first, "\r\n"));
}

TEST_F(Insertion, TheDiskFillingWhileAddingWritesNothing) {
  AtBothPlaces([&](bool append, EntryOutput& out) {
    ASSERT_TRUE(out.Write(second));
    host::InjectFault(host::FaultOp::kWrite, 1, ENOSPC);
    ExpectBox(append ? "Error writing " + bib +
                           " (No space left on device) - nothing saved; the entry \"x2\" is in"
                           " the clipboard."
                     : "Error writing aux file");
    EXPECT_EQ(out.Finish(), SaveOutcome::kKept);
    host::ClearFaults();
    ExpectNothingSaved(kOriginal);
  });
}

TEST_F(Insertion, AFileChangedByAnotherProgramWhileAddingIsNotWritten) {
  const std::string theirs = kOriginal + "% theirs\n";
  AtBothPlaces([&](bool, EntryOutput& out) {
    testing_files::WriteFile(bib, theirs);
    ExpectBox("The file was changed by another program - nothing saved");
    EXPECT_EQ(out.Finish(), SaveOutcome::kKept);
    ExpectNothingSaved(theirs);
  });
}

TEST_F(Insertion, AFailedBackupAnsweredWithAbortWritesNothing) {
  for (bool append : {false, true}) {
    SCOPED_TRACE(append ? "appended" : "at a line");
    UseText(kOriginal);
    host::InjectFreeSpace(static_cast<int64_t>(kOriginal.size()));
    ExpectBox("Backup failed - possible full disk.", "Abort", [] { host::ClearFaults(); });
    ExpectBox("Without a backup nothing was saved");
    std::unique_ptr<EntryOutput> out = Output(append);
    EXPECT_FALSE(out->Open());
    out.reset();
    ExpectNothingSaved(kOriginal);
  }
}

TEST_F(Insertion, AbortAfterAFailedReplaceNamesTheAuxFileInTheWordsOfAdd) {
  std::unique_ptr<EntryOutput> out = Output(false);
  ASSERT_TRUE(out->Open());
  ASSERT_TRUE(out->Write(first));
  host::InjectFault(host::FaultOp::kRename, 1, EIO);
  ExpectBox("Error in renaming BIB or AUX file.", "Abort", [] { host::ClearFaults(); });
  const std::string recovery = RecoveryName(DirectoryOf(store.auxFileName), bib);
  ExpectBox(" Latest BIB contents can be found in file " + recovery + ". ");
  EXPECT_EQ(out->Finish(), SaveOutcome::kEndProgram);
  EXPECT_TRUE(ScriptDone());
  EXPECT_EQ(OnDisk(), kOriginal);
  EXPECT_EQ(testing_files::ReadFile(recovery), Expected(false, Written(first)));
}

TEST_F(Insertion, AppendingAfterABackupThatIsTheFileItselfLeavesTheBackupAsItWas) {
  UseText(kOriginal);
  std::unique_ptr<EntryOutput> out = Output(true);
  ASSERT_TRUE(out->Open());
  ASSERT_TRUE(out->Write(first));
  ASSERT_EQ(out->Finish(), SaveOutcome::kSaved);
  EXPECT_EQ(OnDisk(), kOriginal + Written(first));
  EXPECT_EQ(testing_files::ReadFile(dir.Path("test.bak")), kOriginal);
  EXPECT_TRUE(ScriptDone());
}

// The aux place has room for the file and the first entry only: before the
// second the aux file moves to the next place of AuxDir, or, with a fixed
// AuxName1, the writing goes on in the same file; every entry arrives.
TEST_F(Insertion, AnAuxPlaceThatRunsShortMovesWithEveryEntryWritten) {
  struct Case {
    const char* name;
    std::string auxDir, auxName1;
  } cases[] = {
      {"to memory", dir.Path() + "/;[xms]", ""},
      {"from memory to a directory", "[xms];" + dir.Path("room/"), ""},
      {"AuxName1 stays", dir.Path() + "/", dir.Path("fixed.aux")},
  };
  fs::create_directory(dir.Path("room"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseOriginal();
    Params.auxDir = c.auxDir;
    Params.auxName1 = c.auxName1;
    store.auxFileName = c.auxName1.empty() ? "" : c.auxName1;
    ChooseAuxFile(store, store.auxFileName, AuxSpaceNeeded(FileSize(bib)), false, reporter);
    const std::string firstPlace = store.auxFileName;
    ASSERT_FALSE(firstPlace.empty());
    const int64_t room = FreeSpace(firstPlace);
    const int64_t roomFor = static_cast<int64_t>(kOriginal.size()) + Params.freeDiskMargin + 10;
    // The first place has room for the file alone; a memory pool is made
    // short by writing into it beforehand.
    std::unique_ptr<TextStream> filler;
    if (firstPlace == "[xms]") {
      filler = MakeStream("[xms]", room - roomFor, "filler");
      std::string bytes(static_cast<size_t>(room - roomFor), 'f');
      filler->Rewrite();
      filler->WriteText(bytes);
      filler->Close();
    } else {
      host::InjectFreeSpace(roomFor);
    }
    std::unique_ptr<EntryOutput> out = Output(false);
    ASSERT_TRUE(out->Open());
    ASSERT_TRUE(out->Write(first));
    ASSERT_TRUE(out->Write(second)) << reporter.shown.size();
    if (firstPlace == "[xms]") filler.reset();
    EXPECT_EQ(store.auxFileName == firstPlace, !c.auxName1.empty()) << store.auxFileName;
    ASSERT_TRUE(out->Write(third));
    EXPECT_EQ(out->Finish(), SaveOutcome::kSaved);
    host::ClearFaults();
    EXPECT_EQ(OnDisk(), Expected(false, Written(first) + Written(second) + Written(third)));
    EXPECT_EQ(Names(), (std::vector<std::string>{"room", "test.bib"}));
    EXPECT_TRUE(fs::is_empty(dir.Path("room")));
    EXPECT_TRUE(ScriptDone());
  }
}

TEST_F(Insertion, NoPlaceForAShortAuxFileEndsWithTheFileUnchanged) {
  Params.auxDir = dir.Path() + "/";
  host::InjectFreeSpace(static_cast<int64_t>(kOriginal.size()) + Params.freeDiskMargin + 10);
  std::unique_ptr<EntryOutput> out = Output(false);
  ASSERT_TRUE(out->Open());
  ASSERT_TRUE(out->Write(first));
  ExpectBox("Can't find a good aux directory!");
  ExpectBox("Enter new AuxDir:", "");
  EXPECT_FALSE(out->Write(second));
  host::ClearFaults();
  EXPECT_TRUE(ScriptDone());
  EXPECT_TRUE(store.auxFileName.empty());
  out.reset();
  EXPECT_EQ(OnDisk(), kOriginal);
  EXPECT_EQ(Names(), std::vector<std::string>{"test.bib"});
}

}  // namespace
}  // namespace kiplex
