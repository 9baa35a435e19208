// The ".bak" copy of the current bibliography file, made before its first
// change in a run (refs.bib gives refs.bak beside it): a second name of the
// old file where the rebuild replaces it by a rename, else a copy written to
// a temporary file and renamed into place, with the file's permission bits.
#pragma once

#include <string>

namespace kiplex {

class Store;

// The backup's name for a bibliography file: refs.bib gives refs.bak, and
// refs.bak (which would be its own backup) refs.bak.bak.
std::string BackupName(const std::string& bibName);

// How the file is to be changed after the backup: replaced by a rename
// (the backup may be a second name of the old file) or written in place
// (the backup must be a copy).
enum class BackupFor { kRename, kWriteInPlace };

// Makes the backup of the store's current file and sets its BackupDone; `failed`
// when the drive has no more free room than the file's size, an old backup
// is read-only, or the copy could not be written (the old backup, if any,
// then stays as it was).
void MakeBackup(Store& store, bool& failed, BackupFor use = BackupFor::kRename);

}  // namespace kiplex
