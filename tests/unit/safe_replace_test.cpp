/*
 * Replaces files in a real temporary directory and checks what is left on disk, when it works and
 * when it fails half way. New content arrives as a stream, as a copy of another file, as a
 * finished file renamed into place, or through a Replacement that is begun, written and committed.
 * Failures come from faults injected by operation and count, from a file system that refuses
 * certain calls, or from permission bits. Faults and the substituted file system are global
 * settings, so the tests that use them reset them. Directory listings show temporary files left
 * behind.
 */
#include "store/safe_replace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "faulty_filesystem.h"
#include "files/filenames.h"
#include "fresh_globals.h"
#include "host/filesystem.h"
#include "temp_dir.h"

namespace kiplex {
namespace {

using testing_files::Mode;
using testing_files::ReadFile;
using testing_files::SetMode;
using testing_files::TempDir;
using testing_files::WriteFile;
namespace fs = std::filesystem;

std::unique_ptr<Stream> MemoryWith(const std::string& content) {
  // The stream is handed over straight after the write, without a seek, so the code under test has
  // to go back to the start of the content itself.
  auto s = std::make_unique<XmsStream>(0, XmsFreeBytes());
  s->Write(content.data(), content.size());
  return s;
}

// Tells a file rewritten in place, which keeps its inode, from one replaced by a rename, which
// gets that of the new file.
uint64_t InodeOf(const std::string& name) {
  host::FileStatus status;
  EXPECT_EQ(host::Stat(name, &status), 0) << name;
  return status.inode;
}

// The names in a directory, to see that no temporary file is left behind.
std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename());
  // directory_iterator gives the names in no particular order, and the tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

class SafeReplace : public FreshGlobalsTest {
 protected:
  std::string At(const std::string& name) const { return dir_.Path(name); }
  TempDir dir_;
};

TEST_F(SafeReplace, TheTargetGetsTheNewContentAndKeepsItsMode) {
  WriteFile(At("refs.bib"), "old content\n");
  SetMode(At("refs.bib"), 0640);
  auto content = MemoryWith("new\r\ncontent without a final line end");
  ReplaceResult result = ReplaceFileContent(*content, At("refs.bib"));
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(ReadFile(At("refs.bib")), "new\r\ncontent without a final line end");
  EXPECT_EQ(Mode(At("refs.bib")), 0640u);
  EXPECT_EQ(Names(At("")), std::vector<std::string>{"refs.bib"});
}

TEST_F(SafeReplace, AMissingTargetIsCreatedWithTheUsualMode) {
  auto content = MemoryWith("first");
  ASSERT_TRUE(ReplaceFileContent(*content, At("refs.bak")).ok());
  EXPECT_EQ(ReadFile(At("refs.bak")), "first");
  EXPECT_EQ(Mode(At("refs.bak")), host::NewFileMode());
}

TEST_F(SafeReplace, ALinkStillPointsToTheReplacedTarget) {
  fs::create_directories(At("store/bib"));
  fs::create_directory(At("links"));
  WriteFile(At("store/bib/refs.bib"), "old");
  SetMode(At("store/bib/refs.bib"), 0604);
  // A relative link counts from the directory the link is in, not from the current one. Here
  // again.bib leads to links/refs.bib and that to store/bib/refs.bib.
  fs::create_symlink("../store/bib/refs.bib", At("links/refs.bib"));
  fs::create_symlink("refs.bib", At("links/again.bib"));  // a link to the link

  auto content = MemoryWith("new");
  ASSERT_TRUE(ReplaceFileContent(*content, At("links/again.bib")).ok());
  // A rename onto the name of a link would replace the link itself, so the chain has to be
  // followed to the real file first. The temporary file then belongs beside that file, and both
  // directories are checked for leftovers.
  EXPECT_TRUE(fs::is_symlink(At("links/refs.bib")));
  EXPECT_TRUE(fs::is_symlink(At("links/again.bib")));
  EXPECT_EQ(fs::read_symlink(At("links/refs.bib")), "../store/bib/refs.bib");
  EXPECT_EQ(ReadFile(At("store/bib/refs.bib")), "new");
  EXPECT_EQ(Mode(At("store/bib/refs.bib")), 0604u);
  EXPECT_EQ(Names(At("links")), (std::vector<std::string>{"again.bib", "refs.bib"}));
  EXPECT_EQ(Names(At("store/bib")), std::vector<std::string>{"refs.bib"});
}

TEST_F(SafeReplace, AFailureHalfWayLeavesTheTargetUntouched) {
  // nth says which call of the operation fails, counted from the injection on.
  const struct {
    host::FaultOp op;
    int nth;
    int error;
  } faults[] = {
      {host::FaultOp::kWrite, 1, ENOSPC},  // the temporary file cannot be written at all
      {host::FaultOp::kWrite, 2, ENOSPC},  // the disk fills after the first megabyte
      {host::FaultOp::kSync, 1, EIO},
      {host::FaultOp::kRename, 1, EIO},
  };
  const std::string old = "the old file\n";
  // Three megabytes, so that a second write takes place at all; with a short content that fault
  // would never strike.
  const std::string big(3 << 20, 'n');
  for (const auto& fault : faults) {
    WriteFile(At("refs.bib"), old);
    SetMode(At("refs.bib"), 0600);
    auto content = MemoryWith(big);
    host::InjectFault(fault.op, fault.nth, fault.error);
    ReplaceResult result = ReplaceFileContent(*content, At("refs.bib"));
    host::ClearFaults();
    EXPECT_EQ(result.error, fault.error) << static_cast<int>(fault.op) << "/" << fault.nth;
    // Tells the caller that the old file is still whole, so there is nothing to warn of or
    // restore.
    EXPECT_FALSE(result.targetChanged);
    EXPECT_EQ(ReadFile(At("refs.bib")), old);
    EXPECT_EQ(Names(At("")), std::vector<std::string>{"refs.bib"});
  }
}

TEST_F(SafeReplace, AFailedContentStreamReplacesNothing) {
  WriteFile(At("refs.bib"), "old");
  auto content = MemoryWith("abc");
  char buffer[8];
  // Asks for 8 bytes where 3 are held. The failure sticks to the stream, and the replacement has
  // to notice it, or it could put incomplete content in place.
  content->Read(buffer, sizeof buffer);  // past the end: the stream has failed
  ReplaceResult result = ReplaceFileContent(*content, At("refs.bib"));
  EXPECT_EQ(result.error, EIO);
  EXPECT_EQ(ReadFile(At("refs.bib")), "old");
}

// In place only through a recovery file: the complete new content is kept
// in the recovery place first, and goes once the file holds it; with no
// writable recovery place the save is refused, naming the directory.
TEST_F(SafeReplace, AnUnwritableDirectoryMeansRewritingInPlace) {
  fs::create_directory(At("ro"));
  fs::create_directory(At("aux"));
  // Longer than the new content on purpose: a rewrite in place that did not shorten the file would
  // leave the tail of this text behind "short".
  WriteFile(At("ro/refs.bib"), "a rather longer old content\n");
  SetMode(At("ro/refs.bib"), 0620);
  WriteFile(At("ro/locked.bib"), "locked");
  SetMode(At("ro/locked.bib"), 0444);
  uint64_t inode = InodeOf(At("ro/refs.bib"));
  SetMode(At("ro"), 0555);  // no write bit: not writable even for root

  auto content = MemoryWith("short\n");
  const std::string aux = At("aux/");
  // Without write permission on the directory no temporary file can be made there and renamed, so
  // the file itself is overwritten. The unchanged inode below proves that this way was taken.
  ASSERT_TRUE(ReplaceFileContent(*content, At("ro/refs.bib"), aux).ok());
  EXPECT_EQ(ReadFile(At("ro/refs.bib")), "short\n");
  EXPECT_EQ(InodeOf(At("ro/refs.bib")), inode);
  EXPECT_EQ(Mode(At("ro/refs.bib")), 0620u);
  EXPECT_EQ(Names(aux), std::vector<std::string>{});

  // Here the file may not be written either, so neither way is open.
  ReplaceResult refused = ReplaceFileContent(*content, At("ro/locked.bib"), aux);
  EXPECT_EQ(refused.error, EACCES);
  EXPECT_FALSE(refused.targetChanged);
  EXPECT_EQ(ReadFile(At("ro/locked.bib")), "locked");
  // Creating a file needs write permission on its directory; there is no old file to rewrite.
  EXPECT_EQ(ReplaceFileContent(*content, At("ro/new.bib"), aux).error, EACCES);
  // Without a place for the recovery file, nothing is written.
  ReplaceResult noPlace = ReplaceFileContent(*MemoryWith("other\n"), At("ro/refs.bib"));
  EXPECT_EQ(noPlace.error, EACCES);
  // With no other place given, the directory of the file itself is the one named as refused.
  EXPECT_EQ(noPlace.refusedPlace, At("ro/"));
  SetMode(aux, 0555);
  noPlace = ReplaceFileContent(*MemoryWith("other\n"), At("ro/refs.bib"), aux);
  EXPECT_EQ(noPlace.refusedPlace, aux);
  EXPECT_EQ(ReadFile(At("ro/refs.bib")), "short\n");
  // Made writable again, since the next case needs a recovery file there.
  SetMode(aux, 0755);

  // A failure while the file is rewritten leaves the whole new content in
  // the recovery file, which restores it.
  host::InjectFault(host::FaultOp::kWrite, 2, EIO);
  // The first write goes to the recovery file and succeeds; the second, to the file itself, fails.
  // That order is what keeps a complete copy while the file is in doubt.
  ReplaceResult failed = ReplaceFileContent(*MemoryWith("the new text\n"), At("ro/refs.bib"), aux);
  host::ClearFaults();
  EXPECT_EQ(failed.error, EIO);
  EXPECT_TRUE(failed.targetChanged);  // the caller must say the file may be damaged
  EXPECT_EQ(failed.recoveryFile, RecoveryName(aux, At("ro/refs.bib")));
  EXPECT_EQ(ReadFile(failed.recoveryFile), "the new text\n");
  // The first directory searched holds no recovery file, so the search has to go on to the second.
  EXPECT_EQ(FindRecoveryFile({At("ro/"), aux}, At("ro/refs.bib")), failed.recoveryFile);
  // The directory is still read-only, so restoring rewrites the file in place too, and removes the
  // recovery file afterwards.
  ASSERT_TRUE(RestoreFromRecovery(failed.recoveryFile, At("ro/refs.bib"), aux).ok());
  EXPECT_EQ(ReadFile(At("ro/refs.bib")), "the new text\n");
  EXPECT_EQ(Names(aux), std::vector<std::string>{});
}

TEST_F(SafeReplace, ReplaceWithCopyTakesEveryByte) {
  // The length has to be given: taken as a plain C string, the literal would end at the zero byte
  // after ten characters.
  std::string bytes("line one\r\n\0binary\xff\n", 19);
  bytes += std::string(2 << 20, 'z');
  WriteFile(At("refs.bib"), bytes);
  WriteFile(At("refs.bak"), "older backup");
  SetMode(At("refs.bak"), 0640);
  ASSERT_TRUE(ReplaceWithCopy(At("refs.bib"), At("refs.bak")).ok());
  EXPECT_EQ(ReadFile(At("refs.bak")), bytes);
  EXPECT_EQ(Mode(At("refs.bak")), 0640u);
  // A missing source must be noticed before the backup is touched, or the last good backup would
  // be lost.
  EXPECT_EQ(ReplaceWithCopy(At("missing.bib"), At("refs.bak")).error, ENOENT);
  EXPECT_EQ(ReadFile(At("refs.bak")), bytes);
}

// The old file kept as the backup by the commit, through both ways of
// replacing: by a link and two renames (the backup is the old file itself,
// untouched), else by a copy; never a second name of the live file, and
// nothing temporary left.
TEST_F(SafeReplace, TheOldFileIsKeptAsTheBackup) {
  // What the file system refuses: nothing, the hard link, or the rename onto the backup name. The
  // last two force the copy.
  enum Refused { kNothing, kLinks, kRenameToBackup };
  for (bool byRename : {false, true}) {
    for (Refused refused : {kNothing, kLinks, kRenameToBackup}) {
      SCOPED_TRACE(std::string(byRename ? "by rename " : "replacement ") +
                   std::to_string(refused));
      // Each pass starts from an empty directory, so a backup left by the one before cannot pass
      // for its own. The names are collected before the first file is removed.
      for (const std::string& name : Names(At(""))) fs::remove(At(name));
      WriteFile(At("refs.bib"), "old\n");
      SetMode(At("refs.bib"), 0640);
      WriteFile(At("refs.bak"), "older backup\n");
      const uint64_t oldInode = InodeOf(At("refs.bib"));
      host::RefusingFileSystem refusing;
      refusing.refuseLinks = refused == kLinks;
      // Only the first such rename is refused, so that the copy made instead can still reach the
      // backup name.
      if (refused == kRenameToBackup) refusing.refuseFirstRenameTo = At("refs.bak");
      host::SetFileSystem(&refusing);
      ReplaceResult result;
      if (byRename) {
        // Made in the directory of the target, because a rename cannot cross file systems.
        const std::string aux = MakeTempFile(At(""));
        WriteFile(aux, "new\n");
        result = ReplaceByRename(aux, At("refs.bib"), At("refs.bak"));
      } else {
        Replacement next;
        ASSERT_TRUE(next.Begin(At("refs.bib"), "").ok());
        ASSERT_EQ(next.Write(0, "new\n", 4), 0);
        // Has to come before Commit, which is where the old file is put aside and the new one
        // takes its place.
        next.KeepOldAs(At("refs.bak"));
        result = next.Commit();
      }
      host::SetFileSystem(nullptr);
      ASSERT_TRUE(result.ok()) << result.error;
      EXPECT_TRUE(result.oldKept);
      EXPECT_EQ(result.backupError, 0);
      EXPECT_EQ(ReadFile(At("refs.bib")), "new\n");
      EXPECT_EQ(ReadFile(At("refs.bak")), "old\n");
      // A count of 2 would mean that a helper link was left, or that the backup is another name of
      // the live file and would change with it.
      EXPECT_EQ(fs::hard_link_count(At("refs.bak")), 1u);
      EXPECT_EQ(fs::hard_link_count(At("refs.bib")), 1u);
      // Linked and renamed, the old file itself is the backup, not a copy of it.
      EXPECT_EQ(InodeOf(At("refs.bak")) == oldInode, refused == kNothing);
      EXPECT_EQ(Names(At("")), (std::vector<std::string>{"refs.bak", "refs.bib"}));
    }
  }
}

// Neither a link nor a copy keeps the old file: nothing changes, and the
// same new content can be committed again without the backup.
TEST_F(SafeReplace, ABackupThatCannotBeKeptChangesNothing) {
  WriteFile(At("refs.bib"), "old\n");
  Replacement next;
  ASSERT_TRUE(next.Begin(At("refs.bib"), "").ok());
  ASSERT_EQ(next.Write(0, "new\n", 4), 0);
  host::RefusingFileSystem refusing;
  // With new files refused as well, the copy fails after the link. The refusals start after Begin
  // and Write, so they strike the commit alone.
  refusing.refuseLinks = refusing.refuseNewFiles = true;
  host::SetFileSystem(&refusing);
  next.KeepOldAs(At("refs.bak"));
  ReplaceResult result = next.Commit();
  // The refusing object is local to this test and must not stay in use after it ends.
  host::SetFileSystem(nullptr);
  EXPECT_TRUE(result.backupFailed);
  EXPECT_EQ(result.error, ENOSPC);
  EXPECT_EQ(ReadFile(At("refs.bib")), "old\n");
  // The new content is still pending, yet it shows under no name in the directory.
  EXPECT_EQ(Names(At("")), std::vector<std::string>{"refs.bib"});
  next.KeepOldAs("");
  // Nothing is written again: what was passed to Write outlives the failed commit.
  result = next.Commit();
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_FALSE(result.oldKept);
  EXPECT_EQ(ReadFile(At("refs.bib")), "new\n");
  EXPECT_EQ(Names(At("")), std::vector<std::string>{"refs.bib"});
}

TEST_F(SafeReplace, ReplaceByRenamePutsTheAuxFileInPlace) {
  fs::create_directory(At("bib"));
  WriteFile(At("bib/refs.bib"), "old");
  SetMode(At("bib/refs.bib"), 0640);
  fs::create_symlink("bib/refs.bib", At("refs.bib"));
  std::string aux = MakeTempFile(At("bib/"));
  WriteFile(aux, "rebuilt");

  // A failed rename leaves both files as they were, so the same aux file can be used for the
  // second try below.
  host::InjectFault(host::FaultOp::kRename, 1, EIO);
  EXPECT_EQ(ReplaceByRename(aux, At("refs.bib")).error, EIO);
  EXPECT_EQ(ReadFile(At("bib/refs.bib")), "old");
  EXPECT_EQ(ReadFile(aux), "rebuilt");
  host::ClearFaults();

  ASSERT_TRUE(ReplaceByRename(aux, At("refs.bib")).ok());
  EXPECT_TRUE(fs::is_symlink(At("refs.bib")));
  EXPECT_EQ(ReadFile(At("bib/refs.bib")), "rebuilt");
  // The mode comes from the file replaced, not from the aux file.
  EXPECT_EQ(Mode(At("bib/refs.bib")), 0640u);
  EXPECT_FALSE(FileExists(aux));
}

TEST_F(SafeReplace, ReplaceByRenameRefusesAnotherFileSystem) {
  // Needs two file systems; where /dev/shm is missing or shares that of the test directory, the
  // case cannot arise.
  if (!fs::is_directory("/dev/shm") || SameFileSystem("/dev/shm/", At(""))) {
    GTEST_SKIP() << "no second file system to rename across";
  }
  std::string aux = MakeTempFile("/dev/shm/");
  ASSERT_FALSE(aux.empty());
  WriteFile(aux, "rebuilt");
  WriteFile(At("refs.bib"), "old");
  // The error of the rename is passed on, with no copy made instead, and both files stay as they
  // were.
  EXPECT_EQ(ReplaceByRename(aux, At("refs.bib")).error, EXDEV);
  EXPECT_EQ(ReadFile(At("refs.bib")), "old");
  EXPECT_EQ(ReadFile(aux), "rebuilt");
  // This file lies outside dir_, so the test removes it itself.
  fs::remove(aux);
}

}  // namespace
}  // namespace kiplex
