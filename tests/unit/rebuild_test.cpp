// The rebuild of a file around one changed entry: what is written where,
// the backup, the aux places, the proof by reading back, and what is left
// on disk when a write, a rename or the backup fails.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "rebuild_fixture.h"
#include "store/backup.h"

namespace kiplex {
namespace {

namespace fs = std::filesystem;
using testing_files::ReadFile;
using testing_files::WriteFile;

class Rebuild : public RebuildTest {
 protected:
  // The entry `with` in place of the current one, as Replace hands it over.
  bool ReplaceCurrent(const Entry& with) {
    Entry entry = with;
    entry.entryNumber = e.entryNumber;
    entry.matchNumber = e.matchNumber;
    entry.headerLine = e.headerLine;
    const std::string oldName = e.label;
    const bool saved = Rewrite(entry.headerLine, entry, 'R', oldName);
    e = entry;
    return saved;
  }
  bool Change(char mode) {
    if (mode == 'D') return Rewrite(e.headerLine, e, 'D', "");
    if (mode == 'R') return ReplaceCurrent(fresh);
    Entry entry = fresh;
    entry.entryNumber = e.entryNumber;
    entry.matchNumber = e.matchNumber;
    entry.headerLine = e.headerLine;
    const bool saved = Rewrite(entry.headerLine, entry, 'I', "");
    e = entry;
    return saved;
  }
  std::string Big(size_t bytes) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i)
      text += "@misc{e" + std::to_string(i) + ",\n  title = {Entry number " + std::to_string(i) +
              " with a title long enough to fill the file quickly}\n}\n\n";
    return text;
  }
};

TEST_F(Rebuild, EveryByteOutsideTheChangedEntryStays) {
  const std::string longLine = "% " + std::string(10000, 'x');
  const std::vector<LayoutCase> cases = {
      {"replace in the middle", "% head\n@misc{a,\n  title = {A}\n}\n\n@misc{b,\n title={B}}\n@misc{c, title={C}}\n", 2,
       'R', "% head\n@misc{a,\n  title = {A}\n}\n\n", "@misc{c, title={C}}\n"},
      {"deleting the last entry keeps the lines after it",
       "@misc{a, title={A}}\n@misc{b,\n title={B}\n}\n% after b\n\n", 2, 'D', "@misc{a, title={A}}\n",
       "% after b\n\n"},
      {"text before the @ stays as its own line", "@misc{a, title={A}} @misc{b, title={B}}\n% end\n", 2, 'R',
       "@misc{a, title={A}} \n", "% end\n"},
      {"a header behind the entry's end starts a line", "@misc{a, title={A}} @misc{b, title={B}}\n% end\n", 1, 'R',
       "", "@misc{b, title={B}}\n% end\n"},
      {"what follows the entry on its line stays", "@misc{a, title={A}} % note\n@misc{b, title={B}}\n\n", 1, 'R', "",
       "% note\n@misc{b, title={B}}\n\n"},
      {"insert in front, CR LF file", "@misc{a,\r\n title={A}\r\n}\r\n\r\n", 1, 'I', "",
       "@misc{a,\r\n title={A}\r\n}\r\n\r\n", "\r\n"},
      {"insert in front of a header behind other text", "@misc{a, title={A}} @misc{b, title={B}}\n% end\n", 2, 'I',
       "", "@misc{a, title={A}} @misc{b, title={B}}\n% end\n"},
      {"lines of 10000 characters", longLine + "\n@misc{a, title={A}}\n" + longLine + "\n@misc{b, title={B}}\n\n", 1,
       'R', longLine + "\n", longLine + "\n@misc{b, title={B}}\n\n"},
      {"byte-order mark stays in front", "\xEF\xBB\xBF@misc{a, title={A}}\n\n", 1, 'R', "\xEF\xBB\xBF", "\n"},
      {"last line without an end", "@misc{a, title={A}}\n@misc{b, title={B}}\n% no end", 2, 'D',
       "@misc{a, title={A}}\n", "% no end"},
      {"the first line's line end for the new entry", "% lf\n@misc{a, title={A}}\r\n\r\n", 1, 'R', "% lf\n",
       "\r\n"},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    UseText(c.input);
    store.files.backupDone = true;
    ASSERT_TRUE(GotoNumber(c.number));
    ASSERT_TRUE(Change(c.mode));
    const std::string middle = c.mode == 'D' ? "" : Written(fresh, c.lineEnd);
    EXPECT_EQ(OnDisk(), c.before + middle + c.after);
    EXPECT_FALSE(fs::exists(store.auxFileName));
  }
}

TEST_F(Rebuild, TheEntryAtThePlaceIsCurrentAfterwards) {
  UseText("@misc{a, title={A}}\n@misc{b, title={B}}\n@misc{c, title={C}}\n\n");
  store.files.backupDone = true;
  ASSERT_TRUE(GotoNumber(2));
  ASSERT_TRUE(Change('R'));
  EXPECT_EQ(e.label, "new");
  EXPECT_EQ(e.entryNumber, 2);
  EXPECT_EQ(e.Value(FieldNumber("title")), "Fresh");
  ASSERT_TRUE(Change('D'));
  EXPECT_EQ(e.label, "c");
  EXPECT_EQ(e.entryNumber, 2);
  ASSERT_TRUE(Change('D'));
  EXPECT_EQ(e.matchNumber, 0);  // the last entry went: none follows
  // The reading goes on from there as from any other place.
  ASSERT_TRUE(GotoNumber(1));
  EXPECT_EQ(e.label, "a");
}

TEST_F(Rebuild, InsertingIntoAFileWithoutEntriesAppends) {
  UseText("% only a comment, no line end");
  store.files.backupDone = true;
  Entry entry = fresh;
  ASSERT_TRUE(Rewrite(kAtEndOfFile, entry, 'I', ""));
  EXPECT_EQ(OnDisk(), "% only a comment, no line end\n" + Written(fresh));
  EXPECT_EQ(entry.label, "new");
  EXPECT_EQ(entry.matchNumber, 1);
}

TEST_F(Rebuild, BackupBeforeTheFirstChangeOnly) {
  const std::string original = "@misc{a, title={A}}\n@misc{b, title={B}}\n\n";
  UseText(original);
  testing_files::SetMode(bib, 0640);
  UseFile(bib);
  ASSERT_TRUE(GotoNumber(1));
  ASSERT_TRUE(Change('R'));
  EXPECT_TRUE(store.files.backupDone);
  EXPECT_EQ(ReadFile(dir.Path("test.bak")), original);
  EXPECT_EQ(testing_files::Mode(dir.Path("test.bak")), 0640u);
  ASSERT_TRUE(Change('D'));
  EXPECT_EQ(ReadFile(dir.Path("test.bak")), original);  // not the file after the first change
  EXPECT_EQ(BackupName("/x/refs.bib"), "/x/refs.bak");
  EXPECT_EQ(BackupName("/x/refs"), "/x/refs.bak");
}

// The backup cannot be made: the question, and what each answer leaves.
TEST_F(Rebuild, BackupFailureAsksAbortOrContinue) {
  const std::string original = "@misc{a, title={A}}\n@misc{b, title={B}}\n\n";
  enum Cause { kExactlyFreeSpace, kUnwritable };
  for (Cause cause : {kExactlyFreeSpace, kUnwritable}) {
    for (const char* answer : {"Abort", "Continue"}) {
      SCOPED_TRACE(std::string(cause == kExactlyFreeSpace ? "free space" : "unwritable") + " " + answer);
      fs::remove_all(dir.Path("test.bak"));
      UseText(original);
      if (cause == kExactlyFreeSpace) host::InjectFreeSpace(static_cast<int64_t>(original.size()));
      else fs::create_directory(dir.Path("test.bak"));
      ASSERT_TRUE(GotoNumber(1));
      ExpectBox("Backup failed - possible full disk.", answer, [] { host::ClearFaults(); });
      const bool saved = Change('R');
      EXPECT_TRUE(ScriptDone());
      EXPECT_FALSE(store.files.backupDone);
      EXPECT_FALSE(fs::is_regular_file(dir.Path("test.bak")));
      if (answer[0] == 'A') {
        EXPECT_FALSE(saved);
        EXPECT_EQ(OnDisk(), original);
      } else {
        EXPECT_TRUE(saved);
        EXPECT_EQ(OnDisk(), Written(fresh) + "@misc{b, title={B}}\n\n");
      }
      host::ClearFaults();
    }
  }
}

TEST_F(Rebuild, AuxPlacesReplaceTheFileWithItsModeKept) {
  const std::string original = "@misc{a, title={A}}\n@misc{b, title={B}}\n\n";
  const std::string otherFs = "/dev/shm";
  std::vector<std::string> places = {"", "[xms]", "[ems]"};
  if (fs::is_directory(otherFs) && fs::status(otherFs).permissions() != fs::perms::none)
    places.push_back(otherFs + "/kiplex-rebuild-test.aux");
  for (const std::string& place : places) {
    SCOPED_TRACE(place.empty() ? "[bibdir]" : place);
    fs::remove(dir.Path("test.bak"));
    UseText(original);
    store.auxFileName = place.empty() ? dir.Path("aux.tmp") : place;
    testing_files::SetMode(bib, 0604);
    ASSERT_TRUE(GotoNumber(1));
    ASSERT_TRUE(Change('R'));
    EXPECT_EQ(OnDisk(), Written(fresh) + "@misc{b, title={B}}\n\n");
    EXPECT_EQ(testing_files::Mode(bib), 0604u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"test.bak", "test.bib"}));  // nothing left beside it
    if (!place.empty() && place[0] == '/') {
      EXPECT_FALSE(fs::exists(place));
    }
  }
}

TEST_F(Rebuild, SymbolicLinkIsFollowed) {
  const std::string real = dir.Path("real.bib");
  WriteFile(real, "@misc{a, title={A}}\n\n");
  fs::create_symlink("real.bib", dir.Path("link.bib"));
  UseFile(dir.Path("link.bib"));
  store.files.backupDone = true;
  ASSERT_TRUE(GotoNumber(1));
  ASSERT_TRUE(Change('R'));
  EXPECT_TRUE(fs::is_symlink(dir.Path("link.bib")));
  EXPECT_EQ(ReadFile(real), Written(fresh) + "\n");
}

TEST_F(Rebuild, UnwritableDirectoryIsRewrittenInPlace) {
  UseText("@misc{a, title={A}}\n\n");
  store.files.backupDone = true;
  store.auxFileName = "[xms]";
  testing_files::SetMode(dir.Path(), 0555);
  ASSERT_TRUE(GotoNumber(1));
  const bool saved = Change('R');
  testing_files::SetMode(dir.Path(), 0755);
  ASSERT_TRUE(saved);
  EXPECT_EQ(OnDisk(), Written(fresh) + "\n");
}

TEST_F(Rebuild, AFileThatWouldNotReadBackIsRefused) {
  struct Case {
    const char* name;
    std::string input;
    Entry with;
  };
  const std::vector<Case> cases = {
      // The old entry's open brace runs over the next header: replacing it
      // would take that entry with it.
      {"an entry swallowed", "@misc{a, title = {A\n@misc{b, title={B}}\n}\n@misc{c, title={C}}\n\n", fresh},
      {"a key that cannot be read back", "@misc{a, title={A}}\n\n",
       MakeEntry("misc", "x,y", {{"title", "T"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseText(c.input);
    store.files.backupDone = true;
    ASSERT_TRUE(GotoNumber(1));
    ExpectBox("did not read back");
    EXPECT_FALSE(ReplaceCurrent(c.with));
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(OnDisk(), c.input);
    EXPECT_FALSE(fs::exists(store.auxFileName));
  }
}

TEST_F(Rebuild, DiskFullDuringTheRebuildLeavesTheOldFile) {
  const std::string original = Big(3 << 20);
  for (int nth : {1, 2}) {
    SCOPED_TRACE(nth);
    UseText(original);
    store.files.backupDone = true;
    ASSERT_TRUE(GotoNumber(1));
    host::InjectFault(host::FaultOp::kWrite, nth, ENOSPC);
    ExpectBox("Error writing aux file");
    EXPECT_FALSE(Change('R'));
    host::ClearFaults();
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(OnDisk(), original);
    EXPECT_FALSE(fs::exists(store.auxFileName));
    EXPECT_EQ(e.matchNumber, 1);  // the reading is back at the entry
    ASSERT_TRUE(GotoNumber(2));
    EXPECT_EQ(e.label, "e1");
  }
}

TEST_F(Rebuild, FailedRenameContinueKeepsTheOldFile) {
  const std::string original = "@misc{a, title={A}}\n@misc{b, title={B}}\n\n";
  UseText(original);
  store.files.backupDone = true;
  ASSERT_TRUE(GotoNumber(1));
  host::InjectFault(host::FaultOp::kRename, 1, EIO);
  ExpectBox("Error in renaming BIB or AUX file.", "Continue");
  EXPECT_FALSE(Change('R'));
  EXPECT_TRUE(ScriptDone());
  EXPECT_EQ(OnDisk(), original);
  EXPECT_FALSE(fs::exists(store.auxFileName));
  EXPECT_FALSE(store.auxFileName.empty());
}

TEST_F(Rebuild, FailedRenameAbortEndsNamingTheFileWithTheLatestContents) {
  const std::string original = "@misc{a, title={A}}\n@misc{b, title={B}}\n\n";
  for (const std::string place : {"disk", "[xms]"}) {
    SCOPED_TRACE(place);
    UseText(original);
    store.files.backupDone = true;
    if (place == "[xms]") store.auxFileName = place;
    else store.auxFileName = dir.Path("aux.tmp");
    ASSERT_TRUE(GotoNumber(1));
    // In memory the contents go to a new file; the rename of its temporary
    // file must work, so the fault is on the replace only.
    host::InjectFault(place == "[xms]" ? host::FaultOp::kSync : host::FaultOp::kRename, 1, EIO);
    ExpectBox("Error in renaming BIB or AUX file.", "Abort", [] { host::ClearFaults(); });
    ExpectBox("Latest BIB contents may be found in file " + dir.Path().substr(0, 20));
    EXPECT_FALSE(Change('R'));
    EXPECT_EQ(outcome, SaveOutcome::kEndProgram);
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(OnDisk(), original);
    // The file named holds the new contents: the aux file, or one written
    // from memory beside the bibliography file.
    std::string named = store.auxFileName;
    if (place == "[xms]") {
      for (const std::string& name : Names())
        if (name.rfind("kiplex", 0) == 0) named = dir.Path(name);
    }
    EXPECT_EQ(ReadFile(named), Written(fresh) + "@misc{b, title={B}}\n\n");
    fs::remove(named);
    host::ClearFaults();
  }
}

TEST_F(Rebuild, ChangedOnDiskSinceReadingNothingIsWritten) {
  const std::string original = "@misc{a, title={A}}\n@misc{b, title={B}}\n\n";
  struct Case {
    const char* name;
    void (*change)(const std::string& path);
  };
  const Case cases[] = {
      {"appended", [](const std::string& path) { WriteFile(path, ReadFile(path) + "% more\n"); }},
      {"replaced by another file of the same size and time",
       [](const std::string& path) {
         const auto time = fs::last_write_time(path);
         WriteFile(path + ".new", ReadFile(path));
         fs::rename(path + ".new", path);
         fs::last_write_time(path, time);
       }},
      {"the entry's key changed in place, same size and time",
       [](const std::string& path) {
         const auto time = fs::last_write_time(path);
         std::string text = ReadFile(path);
         text[6] = 'z';
         std::fstream(path, std::ios::in | std::ios::out | std::ios::binary) << text;
         fs::last_write_time(path, time);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseText(original);
    store.files.backupDone = true;
    ASSERT_TRUE(GotoNumber(1));
    c.change(bib);
    const std::string changed = OnDisk();
    ExpectBox("changed by another program");
    EXPECT_FALSE(Change('R'));
    EXPECT_TRUE(ScriptDone());
    EXPECT_EQ(OnDisk(), changed);
    EXPECT_FALSE(fs::exists(store.auxFileName));
  }
}

RebuildPoint KillAt;

// A child process rebuilds and is killed at each point; the file on disk is
// the old one, whole, every time.
TEST_F(Rebuild, KilledHalfWayLeavesTheFileWhole) {
  const std::string original = Big(3 << 20);
  for (RebuildPoint point : {RebuildPoint::kAuxBlockWritten, RebuildPoint::kAuxWritten,
                             RebuildPoint::kBeforeReplace}) {
    SCOPED_TRACE(static_cast<int>(point));
    UseText(original);
    store.files.backupDone = true;
    ASSERT_TRUE(GotoNumber(1));
    KillAt = point;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SetRebuildHook([](RebuildPoint at) {
        if (at == KillAt) std::raise(SIGKILL);
      });
      Change('R');
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(OnDisk(), original);
    fs::remove(store.auxFileName);
  }
}

}  // namespace
}  // namespace kiplex
