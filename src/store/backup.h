// The ".bak" copy of the current bibliography file, made before its first
// change in a run (refs.bib gives refs.bak beside it): always a file of its
// own, never a second name of the live file. Where the save puts the new
// file in place by rename, the old file itself becomes the backup, untouched
// and without a copy (see KeepOldAs); elsewhere it is a copy written the
// safe way (a temporary file renamed into place, or in place through a
// recovery file) with the file's permission bits.
#pragma once

#include <string>

namespace kiplex {

class Store;
class StoreReporter;
struct ReplaceResult;

// The backup's name for a bibliography file: refs.bib gives refs.bak, and
// refs.bak (which would be its own backup) refs.bak.bak.
std::string BackupName(const std::string& bibName);

// The name (links resolved) under which the save that replaces the store's
// current file by rename keeps the old file as its backup; "" where the
// backup must be a copy made first: the file has other names or is not the
// user's, a directory may not be written, the backup lies in another
// directory or is not a lone regular file that may be written, or the disk
// is short of room (MakeBackup then says why).
std::string BackupWithTheSave(const Store& store);

// Makes the backup of the store's current file and sets its BackupDone;
// false when it could not be made (the old backup, if any, then stays as it
// was), with `cause` saying why in the words of the backup question: a
// drive with no more free room than the file's size ("possible full
// disk"), a read-only old backup, a directory that may not be written, or
// the system's text of the error.
bool MakeBackup(Store& store, std::string* cause);

// The question asked when the backup failed, naming its cause.
std::string BackupFailedText(const std::string& cause);

// Asks whether to save without the backup that failed for `cause`; false
// when the user chose "Abort", which is then told (the entry `key` is in
// the clipboard).
bool SaveWithoutBackup(const std::string& cause, const std::string& key, StoreReporter& reporter);

// After a save that was to keep the old file as the backup: BackupDone when
// it did; a box when the old file could not take the backup's name.
void NoteBackupKept(Store& store, const ReplaceResult& result, StoreReporter& reporter);

}  // namespace kiplex
