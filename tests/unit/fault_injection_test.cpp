// Every write path of the program, with each call it makes to the file
// system failed in turn (EIO, then ENOSPC), or the process ended there: the
// file written is the old one or the new one byte for byte (or, for a file
// rewritten in place, its whole new content waits in the recovery file),
// the backup is the old file, no temporary file is left, a failure says so,
// and the program goes on. Restoring a file from its recovery file is one
// of the paths: the recovery file stays until the file holds its content.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <functional>
#include <memory>

#include "dump/dump_output.h"
#include "files/io_error.h"
#include "host/temporary_files.h"
#include "pattern/pattern_file.h"
#include "rebuild_fixture.h"
#include "store/backup.h"
#include "store/insertion.h"

namespace kiplex {
namespace {

namespace fs = std::filesystem;
using testing_files::ReadFile;
using testing_files::WriteFile;

const char kOriginal[] =
    "% a comment line\n"
    "@misc{a, title={A}}\n"
    "\n"
    "@book{b,\n  title = {B},\n  year = 1999\n}\n"
    "@misc{c, title={C}}\n";

// Where a write path writes, and how.
enum class Target { kBib, kDump, kPattern };
enum class Layout { kPlain, kUnwritableDirectory, kHardLinked };

struct WritePath {
  const char* name;
  Target target;
  Layout layout;
  // Runs the path; true when it reports the file saved.
  std::function<bool(class FaultInjection&)> run;
  // The bibliography is restored from the recovery file a stopped save
  // left (which holds the new content): the recovery file may go only once
  // the file holds it, and what failed is said by the caller (the start,
  // the Files command).
  bool restores = false;
};

const char kRecovered[] = "@misc{r, title={Recovered}}\n";

class FaultInjection : public FreshGlobalsTest, protected RebuildFiles {
 public:
  using RebuildFiles::bib;
  using RebuildFiles::dir;
  using RebuildFiles::e;
  using RebuildFiles::fresh;
  using RebuildFiles::GotoNumber;
  using RebuildFiles::p;
  using RebuildFiles::store;
  AnsweringReporter reporter;
  std::string target;  // the file the path writes

  void SetUp() override { SetUpFiles(); }
  void TearDown() override {
    host::ClearFaults();
    TearDownFiles();
  }

  // The files as a path finds them: the bibliography (in a directory of
  // its own that may not be written, or with a second name), an old dump,
  // an old pattern file, no backup; the aux file named as the program names it.
  void Prepare(const WritePath& path) {
    std::error_code ignored;
    fs::permissions(dir.Path("ro"), fs::perms::owner_all, fs::perm_options::add, ignored);
    for (const auto& entry : fs::directory_iterator(dir.Path(""))) fs::remove_all(entry.path());
    std::string bibDir = dir.Path("");
    if (path.layout == Layout::kUnwritableDirectory) {
      fs::create_directory(dir.Path("ro"));
      bibDir = dir.Path("ro/");
    }
    WriteFile(dir.Path("old.dmp"), "@misc{old, title={Old}}\n");
    WriteFile(dir.Path("old.ptn"), std::string(kPatternRecordSize, '\0'));
    UseText(kOriginal, bibDir == dir.Path("") ? "test.bib" : "ro/test.bib");
    if (path.layout == Layout::kHardLinked) fs::create_hard_link(bib, dir.Path("other.bib"));
    if (path.restores) WriteFile(RecoveryName(dir.Path(""), bib), kRecovered);
    if (path.layout == Layout::kUnwritableDirectory) testing_files::SetMode(dir.Path("ro"), 0555);
    Params.auxDir = dir.Path("");
    store.auxFileName = MakeTempFile(dir.Path(""));
    EraseFile(store.auxFileName);
    // The bibliography's paths start at its second entry, read before
    // any fault is planned.
    EXPECT_TRUE(GotoNumber(2));
    reporter.shown.clear();
    target = path.target == Target::kBib    ? bib
             : path.target == Target::kDump ? dir.Path(path.name[5] == 'n' ? "new.dmp" : "old.dmp")
                                            : dir.Path("old.ptn");
  }

  std::string Old(const WritePath& path) const {
    if (path.target == Target::kBib) return kOriginal;
    if (path.target == Target::kPattern) return std::string(kPatternRecordSize, '\0');
    return path.name[5] == 'n' ? "" : "@misc{old, title={Old}}\n";
  }

  // The names left in the directories that are no file of the test's own.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> left;
    for (const std::string& place : {dir.Path(""), dir.Path("ro/")}) {
      std::error_code ignored;
      for (const auto& entry : fs::directory_iterator(place, ignored)) {
        const std::string name = entry.path().filename();
        if (name == "ro" || name == "test.bib" || name == "test.bak" || name == "old.dmp" ||
            name == "new.dmp" || name == "old.ptn" || name == "other.bib")
          continue;
        left.push_back(name);
      }
    }
    return left;
  }

  // The change of the current entry made with `entry` (for a cut, the
  // current entry itself).
  bool Change(char mode, const Entry* with, const std::string& oldName) {
    Entry entry = with ? *with : e;
    entry.entryNumber = e.entryNumber;
    entry.matchNumber = e.matchNumber;
    entry.headerLine = e.headerLine;
    entry.headerAt = e.headerAt;
    const RewriteMode how = mode == 'R'   ? RewriteMode::kReplace
                            : mode == 'D' ? RewriteMode::kDelete
                                          : RewriteMode::kInsert;
    return RewriteEntry(store, entry.headerLine, entry, how, p, oldName, reporter) ==
           SaveOutcome::kSaved;
  }
  bool EditSave() {
    Entry edited = e;
    edited.slotValue[edited.slotOf[FieldNumber("title")]] = "B, edited";
    return Change('R', &edited, e.label);
  }
  bool Add(std::unique_ptr<EntryOutput> out) {
    return out->Open() && out->Write(fresh) && out->Finish() == SaveOutcome::kSaved;
  }
  bool DumpTo(bool append) {
    DumpOutput out;
    if (out.Open(target, append, RecoveryPlace(store)) != 0) return false;
    out.WriteLine("@misc{dumped, title={Dumped}}");
    return out.Finish() == 0;
  }
  bool Restore() {
    return RestoreFromRecovery(RecoveryName(dir.Path(""), bib), bib, RecoveryPlace(store)).ok();
  }
  bool SavePatternFile() {
    Pattern pattern;
    pattern.tokenCount = 1;
    pattern.termCount = 1;
    pattern.tokens[1] = 1;
    pattern.stackDepth = 1;
    return WritePatternFile(target, pattern) == PatternWriteResult::kWritten;
  }
};

const std::vector<WritePath>& Paths() {
  static const std::vector<WritePath> paths = {
      {"edit save", Target::kBib, Layout::kPlain, [](FaultInjection& t) { return t.EditSave(); }},
      {"edit save spliced into the entry's bytes", Target::kBib, Layout::kPlain,
       [](FaultInjection& t) {
         Params.keepLayout = true;
         const bool saved = t.EditSave();
         Params.keepLayout = false;
         return saved;
       }},
      {"replace", Target::kBib, Layout::kPlain,
       [](FaultInjection& t) { return t.Change('R', &t.fresh, "b"); }},
      {"cut", Target::kBib, Layout::kPlain,
       [](FaultInjection& t) { return t.Change('D', nullptr, ""); }},
      {"paste", Target::kBib, Layout::kPlain,
       [](FaultInjection& t) { return t.Change('I', &t.fresh, ""); }},
      {"add in the middle", Target::kBib, Layout::kPlain,
       [](FaultInjection& t) {
         return t.Add(InsertEntries(t.store, t.e.headerLine, t.e.headerAt, false, t.p, t.reporter));
       }},
      {"add at the end", Target::kBib, Layout::kPlain,
       [](FaultInjection& t) { return t.Add(AppendEntries(t.store, t.reporter)); }},
      {"add at the end, the old bytes copied first", Target::kBib, Layout::kPlain,
       [](FaultInjection& t) { return t.Add(AppendEntries(t.store, t.reporter, true)); }},
      {"edit save in place", Target::kBib, Layout::kUnwritableDirectory,
       [](FaultInjection& t) { return t.EditSave(); }},
      {"edit save of a file with two names", Target::kBib, Layout::kHardLinked,
       [](FaultInjection& t) { return t.EditSave(); }},
      {"dump new", Target::kDump, Layout::kPlain,
       [](FaultInjection& t) { return t.DumpTo(false); }},
      {"dump append", Target::kDump, Layout::kPlain,
       [](FaultInjection& t) { return t.DumpTo(true); }},
      {"dump overwrite", Target::kDump, Layout::kPlain,
       [](FaultInjection& t) { return t.DumpTo(false); }},
      {"pattern save", Target::kPattern, Layout::kPlain,
       [](FaultInjection& t) { return t.SavePatternFile(); }},
      {"restore from the recovery file", Target::kBib, Layout::kPlain,
       [](FaultInjection& t) { return t.Restore(); }, true},
      {"restore in place from the recovery file", Target::kBib, Layout::kUnwritableDirectory,
       [](FaultInjection& t) { return t.Restore(); }, true},
  };
  return paths;
}

// Runs the path once with no fault: the content it writes and the number
// of calls it makes.
struct CleanRun {
  std::string written;
  int calls = 0;
};

CleanRun RunClean(FaultInjection& t, const WritePath& path) {
  t.Prepare(path);
  host::TestFileSystem().FailCall(INT_MAX, 0);
  const bool saved = path.run(t);
  CleanRun clean{ReadFile(t.target), host::TestFileSystem().Calls()};
  host::ClearFaults();
  EXPECT_TRUE(saved) << path.name;
  EXPECT_NE(clean.written, t.Old(path)) << path.name;
  EXPECT_EQ(t.Leftovers(), std::vector<std::string>{}) << path.name;
  return clean;
}

// The state a run left, whatever happened in it.
void ExpectOldOrNew(FaultInjection& t, const WritePath& path, const CleanRun& clean,
                    bool reportedSaved, bool processEnded) {
  const std::string now = fs::exists(t.target) ? ReadFile(t.target) : "";
  const std::string old = t.Old(path);
  std::vector<std::string> left = t.Leftovers();
  // A file rewritten in place may be part written only while its whole new
  // content waits in the recovery file, which the next start offers back.
  const std::string recovery = RecoveryName(t.dir.Path(""), t.target);
  const bool recoveryKept = fs::exists(recovery);
  if (recoveryKept) {
    EXPECT_EQ(ReadFile(recovery), clean.written) << "the recovery file is not the new content";
    left.erase(std::remove(left.begin(), left.end(), fs::path(recovery).filename().string()),
               left.end());
  }
  if (!recoveryKept) {
    EXPECT_TRUE(now == old || now == clean.written) << "torn: " << now;
    if (path.restores) {
      EXPECT_EQ(now, clean.written) << "the recovery file went, not restored";
    }
  }
  EXPECT_EQ(left, std::vector<std::string>{}) << "left behind";
  if (path.target == Target::kBib && fs::exists(BackupName(t.bib))) {
    EXPECT_EQ(ReadFile(BackupName(t.bib)), kOriginal) << "the backup is not the old file";
    EXPECT_EQ(fs::hard_link_count(BackupName(t.bib)), 1u) << "the backup is a second name";
  }
  if (path.layout == Layout::kHardLinked && now == clean.written) {
    EXPECT_EQ(ReadFile(t.dir.Path("other.bib")), now) << "the other name lost the file";
  }
  if (processEnded) return;
  if (reportedSaved) {
    EXPECT_EQ(now, clean.written) << "reported saved, but not saved";
  } else if (path.target == Target::kBib && !path.restores) {
    EXPECT_FALSE(t.reporter.shown.empty()) << "not saved, and nothing said";
  }
}

TEST_F(FaultInjection, EveryFailedCallOfEveryWritePathLeavesTheOldOrTheNewFile) {
  int runs = 0;
  for (const WritePath& path : Paths()) {
    SCOPED_TRACE(path.name);
    const CleanRun clean = RunClean(*this, path);
    ASSERT_GT(clean.calls, 5);
    for (int nth = 1; nth <= clean.calls; ++nth) {
      for (int error : {EIO, ENOSPC}) {
        SCOPED_TRACE("call " + std::to_string(nth) + " of " + std::to_string(clean.calls) +
                     " failed with " + std::to_string(error));
        Prepare(path);
        host::TestFileSystem().FailCall(nth, error);
        bool saved = false;
        try {
          saved = path.run(*this);
        } catch (const RuntimeErrorExit& exit) {
          ADD_FAILURE() << "the program ended: " << exit.text << " at "
                        << host::TestFileSystem().FailedCall();
        } catch (const FatalError& fatal) {
          ADD_FAILURE() << "the program ended: " << fatal.message << " at "
                        << host::TestFileSystem().FailedCall();
        }
        SCOPED_TRACE("the call failed: " + host::TestFileSystem().FailedCall());
        host::ClearFaults();
        store.reader.Close();
        ExpectOldOrNew(*this, path, clean, saved, false);
        // The program reads the file again as it now is.
        if (path.target == Target::kBib && fs::exists(bib)) {
          UseFile(bib);
          EXPECT_TRUE(GotoNumber(1));
        }
        ++runs;
      }
    }
  }
  RecordProperty("runs", runs);
}

// The same paths, the process ended (as by a kill) at each call in turn:
// the file is the old or the new one, or its new content waits in the
// recovery file; a temporary file that took its name just before the
// rename is left only for the next start, which removes it.
TEST_F(FaultInjection, EveryWritePathKilledAtEachCallLeavesTheOldOrTheNewFile) {
  for (const WritePath& path : Paths()) {
    SCOPED_TRACE(path.name);
    const CleanRun clean = RunClean(*this, path);
    for (int nth = 1; nth <= clean.calls; ++nth) {
      SCOPED_TRACE("killed at call " + std::to_string(nth) + " of " + std::to_string(clean.calls));
      Prepare(path);
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        host::TestFileSystem().FailCall(nth, EIO, [] { _exit(9); });
        try {
          path.run(*this);
        } catch (...) {
        }
        _exit(0);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 9) << "the path made fewer calls than counted";
      // What the next start removes.
      for (const std::string& place : {dir.Path(""), dir.Path("ro/")})
        host::RemoveStaleTemporaries(place, INT64_MAX);
      ExpectOldOrNew(*this, path, clean, false, true);
    }
  }
}

}  // namespace
}  // namespace kiplex
