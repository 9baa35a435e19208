/*
 * Gets a backup in one of two ways: the save's rename leaves the old file under the backup name,
 * or a copy is made beforehand. BackupWithTheSave answers with a name when the first way is open
 * and with an empty string when it is not; MakeBackup does the copying. A failure's cause goes
 * into the question that SaveWithoutBackup asks.
 */
#include "store/backup.h"

#include <cerrno>

#include "files/filenames.h"
#include "host/filesystem.h"
#include "host/raw_file.h"
#include "host/temporary_files.h"
#include "store/aux_file.h"
#include "store/rebuild.h"
#include "store/safe_replace.h"
#include "store/store.h"
#include "store/store_reporter.h"

namespace kiplex {

namespace {

// Room for a copy of a file of `size` bytes beside `name`.
bool RoomForCopy(const std::string& name, int64_t size) {
  // A negative size is refused, and the comparison is strict: 1000 bytes need at least 1001 free.
  return size >= 0 && FreeSpace(name) > size;
}

std::string PlaceOf(const std::string& path) {
  const std::string directory = SplitPath(path).directory;
  return directory.empty() ? "." : directory;
}

}  // namespace

std::string BackupName(const std::string& bibName) {
  const PathParts parts = SplitPath(bibName);
  const std::string name = parts.directory + parts.name + ".bak";
  // The backup of a file named *.bak would be the file itself.
  return name == bibName ? bibName + ".bak" : name;
}

std::string BackupFailedText(const std::string& cause) {
  return " Backup failed - " + cause + ". ";
}

// The order of the checks matters: `real` and `file` are filled by the first calls and read by the
// later ones.
std::string BackupWithTheSave(const Store& store) {
  const std::string& bib = store.files.currentName;
  std::string real, backup;
  host::FileStatus file, old;
  if (ResolveLinks(bib, &real) != 0 || host::Stat(real, &file) != 0 || !file.isRegular ||
      file.links != 1 || !host::IsUsersOwn(file) || !RoomForCopy(real, file.size) ||
      !host::MayWrite(PlaceOf(real)) || ResolveLinks(BackupName(bib), &backup) != 0 ||
      !SameFile(PlaceOf(real), PlaceOf(backup)))
    return "";
  const int statError = host::Stat(backup, &old);
  // No old backup stands in the way, so the name is free.
  if (statError == ENOENT) return backup;
  // A backup name that is a link to the live file resolves to the same device and inode, and is
  // refused here.
  if (statError != 0 || !old.isRegular || old.links != 1 || !host::MayWrite(backup) ||
      (old.device == file.device && old.inode == file.inode))
    return "";
  return backup;
}

bool MakeBackup(Store& store, std::string* cause) {
  const std::string& bib = store.files.currentName;
  *cause = "possible full disk";
  // The cause set above stands for this return; later failures overwrite it.
  if (!RoomForCopy(bib, FileSize(bib))) return false;
  const std::string backup = BackupName(bib);
  // A backup made read-only is the user's to keep.
  host::FileStatus kept;
  if (host::Stat(backup, &kept) == 0 && !host::MayWrite(backup)) {
    *cause = backup + " is read-only";
    return false;
  }
  const ReplaceResult result = ReplaceWithCopy(bib, backup, RecoveryPlace(store));
  if (!result.ok()) {
    if (!result.refusedPlace.empty()) *cause = "no permission to write in " + result.refusedPlace;
    else *cause = ErrorText(result.error);
    return false;
  }
  cause->clear();
  store.files.backupDone = true;
  return true;
}

bool SaveWithoutBackup(const std::string& cause, const std::string& key, StoreReporter& reporter) {
  // A true answer is the first choice, "Abort".
  if (!reporter.AskTwo(BackupFailedText(cause), "", "Abort", "Continue")) return true;
  reporter.Error(BackupRefusedText(key));
  return false;
}

void NoteBackupKept(Store& store, const ReplaceResult& result, StoreReporter& reporter) {
  // With neither result set, nothing is shown and backupDone keeps its value.
  if (result.oldKept) store.files.backupDone = true;
  else if (result.backupError != 0) reporter.Error(BackupFailedText(ErrorText(result.backupError)));
}

}  // namespace kiplex
