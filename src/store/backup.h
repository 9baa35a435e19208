// The ".bak" copy of the current bibliography file, made before its first
// change in a run (refs.bib gives refs.bak beside it): always a file of its
// own, a copy written the safe way (a temporary file renamed into place,
// or in place through a recovery file) with the file's permission bits,
// never a second name of the live file.
#pragma once

#include <string>

namespace kiplex {

class Store;

// The backup's name for a bibliography file: refs.bib gives refs.bak, and
// refs.bak (which would be its own backup) refs.bak.bak.
std::string BackupName(const std::string& bibName);

// Makes the backup of the store's current file and sets its BackupDone;
// false when it could not be made (the old backup, if any, then stays as it
// was), with `cause` saying why in the words of the backup question: a
// drive with no more free room than the file's size ("possible full
// disk"), a read-only old backup, a directory that may not be written, or
// the system's text of the error.
bool MakeBackup(Store& store, std::string* cause);

// The question asked when the backup failed, naming its cause.
std::string BackupFailedText(const std::string& cause);

}  // namespace kiplex
