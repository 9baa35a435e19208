#include "store/backup.h"

#include "files/filenames.h"
#include "host/filesystem.h"
#include "store/safe_replace.h"
#include "store/store.h"

namespace kiplex {

namespace {

// A backup made for the first time gets the bibliography file's permission
// bits, so that a private file does not get a readable copy; true when the
// (empty) backup file was created here.
bool PrepareBackupFile(const std::string& backup, uint32_t mode) {
  host::FileStatus status;
  if (host::Stat(backup, &status) == 0) return false;
  host::File file;
  if (file.Create(backup) != 0) return false;
  file.SetMode(mode);
  return true;
}

// The backup as a second name of the file itself: the rebuild puts the new
// file in place by a rename, so the old contents stay under the backup's
// name without being copied. Only where the directory may be written (the
// rebuild never rewrites such a file in place); false when it cannot be done.
bool LinkBackup(const std::string& bib, const std::string& backup) {
  std::string real, realBackup;
  if (ResolveLinks(bib, &real) != 0 || ResolveLinks(backup, &realBackup) != 0) return false;
  const std::string directory = DirectoryOf(real);
  if (!host::MayWrite(directory) || SameFile(real, realBackup)) return false;
  host::File probe;
  std::string temporary;
  if (probe.CreateUnique(directory + ".kiplex-bak.", &temporary) != 0) return false;
  probe.Close();
  host::Remove(temporary);
  if (host::Link(real, temporary) != 0) return false;
  if (host::Rename(temporary, realBackup) != 0) {
    host::Remove(temporary);
    return false;
  }
  host::SyncDirectory(directory);
  return true;
}

}  // namespace

std::string BackupName(const std::string& bibName) {
  const PathParts parts = SplitPath(bibName);
  const std::string name = parts.directory + parts.name + ".bak";
  // The backup of a file named *.bak would be the file itself.
  return name == bibName ? bibName + ".bak" : name;
}

void MakeBackup(Store& store, bool& failed, BackupFor use) {
  const std::string& bib = store.files.currentName;
  failed = true;
  const int64_t size = FileSize(bib);
  if (size < 0 || FreeSpace(bib) <= size) return;
  host::FileStatus status;
  if (host::Stat(bib, &status) != 0) return;
  const std::string backup = BackupName(bib);
  // A backup made read-only is the user's to keep.
  host::FileStatus kept;
  if (host::Stat(backup, &kept) == 0 && !host::MayWrite(backup)) return;
  if (use == BackupFor::kRename && LinkBackup(bib, backup)) {
    failed = false;
    store.files.backupDone = true;
    return;
  }
  const bool created = PrepareBackupFile(backup, status.mode);
  if (!ReplaceWithCopy(bib, backup).ok()) {
    if (created) host::Remove(backup);
    return;
  }
  failed = false;
  store.files.backupDone = true;
}

}  // namespace kiplex
