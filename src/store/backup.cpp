#include "store/backup.h"

#include "host/filesystem.h"
#include "store/bibfiles.h"
#include "store/filenames.h"
#include "store/safe_replace.h"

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

}  // namespace

std::string BackupName(const std::string& bibName) {
  const PathParts parts = SplitPath(bibName);
  return parts.directory + parts.name + ".bak";
}

void MakeBackup(bool& failed) {
  const std::string& bib = BibFiles.currentName;
  failed = true;
  const int64_t size = FileSize(bib);
  if (size < 0 || FreeSpace(bib) <= size) return;
  host::FileStatus status;
  if (host::Stat(bib, &status) != 0) return;
  const std::string backup = BackupName(bib);
  const bool created = PrepareBackupFile(backup, status.mode);
  if (!ReplaceWithCopy(bib, backup).ok()) {
    if (created) host::Remove(backup);
    return;
  }
  failed = false;
  BibFiles.backupDone = true;
}

}  // namespace kiplex
