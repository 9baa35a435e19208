// The program's temporary files: one pattern of names (".kiplex-XXXXXX.tmp"
// beside the file they are for), made unnamed where the file system allows
// and named only when complete; the names of those that exist, so that
// every end of the program removes them (the signals that end it: TERM,
// HUP, INT, ...; every way out of a run); and the removal at start of those
// an earlier run left behind.
#pragma once

#include <cstdint>
#include <string>

#include "host/filesystem.h"

namespace kiplex {
namespace host {

// Whether a file name (without its directory) is of the temporaries' pattern.
bool IsTemporaryName(const std::string& name);

// A new, empty temporary file in `directory` ("" = the current one, else
// ending in "/"), open for reading and writing, of mode 0600: unnamed where
// the file system allows (`*name` then ""), else under a name of the
// pattern, registered for removal. 0 or an errno.
int OpenTemporary(File& file, const std::string& directory, std::string* name);
// A new, empty file of the pattern, named and registered.
int CreateTemporary(File& file, const std::string& directory, std::string* name);
// Gives an unnamed temporary (opened by OpenTemporary) a fresh name of the
// pattern in `directory`, registered; one with a name keeps it.
int NameTemporary(File& file, const std::string& directory, std::string* name);
// Gives the existing file `existing` a second, fresh name of the pattern
// in `directory`, registered: a name that holds the file for a moment and
// that any end of the program, or the next start, removes.
int LinkTemporary(const std::string& existing, const std::string& directory, std::string* name);
// Removes a temporary and forgets it; one whose removal fails stays
// registered, for the program's end to try again.
void RemoveTemporary(const std::string& name);

// From now on the file `path` is removed if the program ends: 0, or the
// reason it cannot be (ENAMETOOLONG, ENOMEM), which the caller reports
// instead of making the file. There is no limit to how many.
[[nodiscard]] int RegisterTemporary(const std::string& path);
// The file is no longer the program's to remove.
void ForgetTemporary(const std::string& path);
// Removes every registered file; safe inside a signal handler.
void RemoveTemporaries();

// Whether a file of this status belongs to the user (the removal at start
// removes only the user's own).
bool IsUsersOwn(const FileStatus& status);
// Removes from `directory` the regular files of the pattern that belong to
// the user and were last changed before `beforeNs` (nanoseconds since the
// epoch): what an earlier run that was killed left behind. The number removed.
int RemoveStaleTemporaries(const std::string& directory, int64_t beforeNs);
// When this process started (nanoseconds since the epoch).
int64_t ProcessStartNs();

}  // namespace host
}  // namespace kiplex
