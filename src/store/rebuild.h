// Saving a change: the current bibliography file rebuilt through the aux
// file with one entry replaced, deleted or inserted. Nothing is written
// unless the file is still the one that was read; the new file is read back
// and proved before it takes the old one's place (one atomic rename, or a
// temporary file beside it); every failure leaves the old file whole.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bib/entry.h"
#include "bib/pattern.h"
#include "files/stream.h"
#include "host/filesystem.h"
#include "store/store_reporter.h"

namespace kiplex {

class Store;

// The start line that stands for the end of the file: the entry goes behind
// the last line (a file without entries to insert in front of).
constexpr int32_t kAtEndOfFile = INT32_MAX;

// The change a rebuild makes to the entry at its start line.
enum class RewriteMode {
  kReplace,  // the entry is replaced by the one given
  kDelete,   // the entry is deleted
  kInsert,   // the entry given goes in front of it
};

// What became of a change: saved; not saved, the file left as it was (or,
// after a failed replace, its latest contents kept in a file named to the
// user); not saved because another program changed the file, which has
// been read again (`entry` is then the entry at the same place in it: of
// the same key where it still exists, else of the same number); or the user
// chose to abort, and the program is to end with exit code 1 keeping the
// aux file (ShutDown without erasing it).
enum class SaveOutcome { kSaved, kKept, kReadAgain, kEndProgram };

// Rebuilds the store's current file around the entry whose header is the
// entry.headerAt-th "@" of `startLine` (or kAtEndOfFile to insert behind
// the last line), in steps: the file must be unchanged since it was read;
// the backup; the name checks (when `entry`'s label differs from `oldName`,
// the label it had; empty to delete and insert; a check that comes back
// with an empty label gives the save up); an aux place; the aux file
// written as the old file is read, once: the old bytes up to the entry's
// "@", the new entry (replace, insert), the old bytes from behind its
// closing delimiter (replace, delete) or from the entry on (insert); the
// aux file read back and checked; and the replace. An entry that stands on lines of
// its own takes them when it goes; a new one goes on lines of its own.
// Afterwards the entry at that place is current in `entry`: the one
// written, or the one after the deleted one (none when it was the last).
// When the change is not saved (kKept) `entry` holds what it held, and the
// caller keeps it in the clipboard. Every box and question goes through
// `reporter`.
SaveOutcome RewriteEntry(Store& store, int32_t startLine, Entry& entry, RewriteMode mode,
                         Pattern& pattern, const std::string& oldName, StoreReporter& reporter);

// The boxes of a change that was not saved: the file was changed by another
// program since it was read (and, for the entry commands, has been read
// again), or the new file did not read back as it should; and the save
// given up at a failed backup. Each names the entry's key and says that the
// entry is in the clipboard. The first 74 columns of each (the error box's
// width) end between words, and the key stands behind them.
std::string FileChangedText(const std::string& key);
std::string FileReadAgainText(const std::string& key);
std::string ReadBackRefusedText(const std::string& key);
std::string BackupRefusedText(const std::string& key);
// The notice of a save in place that keeps the file's other names.
std::string KeptLinksText(const std::string& file);

// Destroys the stream (if any) and erases the named file (nothing for
// "[xms]" and "[ems]").
void DisposeStreamAndErase(std::unique_ptr<TextStream>& stream, const std::string& name);

// The store's current file on disk is not the one whose status when opened
// was `read` (size, modification time, device or inode differ, or it is gone).
bool FileChangedSince(const Store& store, const host::FileStatus& read);

// Test seam: a hook called at these points of every rebuild.
enum class RebuildPoint {
  kAuxBlockWritten,  // a block of the aux file has been written
  kAuxWritten,       // the aux file is complete, nothing replaced yet
  kBeforeReplace,    // the aux file has been proved; the replace comes next
};
using RebuildHook = void (*)(RebuildPoint);
void SetRebuildHook(RebuildHook hook);

}  // namespace kiplex
