#include "store/backup.h"

#include "files/filenames.h"
#include "host/filesystem.h"
#include "host/raw_file.h"
#include "store/aux_file.h"
#include "store/safe_replace.h"
#include "store/store.h"

namespace kiplex {

std::string BackupName(const std::string& bibName) {
  const PathParts parts = SplitPath(bibName);
  const std::string name = parts.directory + parts.name + ".bak";
  // The backup of a file named *.bak would be the file itself.
  return name == bibName ? bibName + ".bak" : name;
}

std::string BackupFailedText(const std::string& cause) {
  return " Backup failed - " + cause + ". ";
}

bool MakeBackup(Store& store, std::string* cause) {
  const std::string& bib = store.files.currentName;
  *cause = "possible full disk";
  const int64_t size = FileSize(bib);
  if (size < 0 || FreeSpace(bib) <= size) return false;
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

}  // namespace kiplex
