#include "core/files_command.h"

#include <string>

#include "config/parameters.h"
#include "core/leftovers.h"
#include "core/main_loop.h"
#include "core/startup.h"
#include "core/user_reporter.h"
#include "dialogs/files_dialog.h"
#include "dump/dump_file.h"
#include "files/filenames.h"
#include "store/navigation.h"
#include "store/parser.h"
#include "store/scanner.h"
#include "store/store.h"
#include "tui/widgets.h"

namespace kiplex {

namespace {

// In LINK mode the slot of the linked file being read keeps numbers counted
// from its own start.
void SavePosition(Store& store, const Entry& entry) {
  BibFileTable& files = store.files;
  const int k = files.link ? files.linkOrder[files.linkPosition] : files.current;
  if (files.link) files.current = k;
  BibFile& slot = files.slot[k];
  slot.savedEntryNumber = entry.entryNumber - (files.link ? slot.entryBase : 0);
  slot.savedMatchNumber = entry.matchNumber - (files.link ? slot.matchBase : 0);
  slot.savedHeaderLine = entry.headerLine;
  slot.savedBackupDone = files.backupDone;
}

// The entry reached (with the pattern aside) is current under the pattern:
// it must still fit, and its matchNumber is counted again.
void SettleUnderPattern(Store& store, Entry& entry, Pattern& pattern) {
  if (!pattern.on) {
    entry.matchNumber = entry.entryNumber;
    return;
  }
  if (!MatchPattern(entry, pattern)) {
    pattern.on = false;
    entry.matchNumber = entry.entryNumber;
    ShowMessage(" Entry does not fit Pattern - Pattern switched off. ");
    return;
  }
  CountToEntry(store, entry, pattern, entry.entryNumber);
}

// The entry saved in the slot is found again by its numbers.
void ResumeSavedEntry(Store& store, Entry& entry, Pattern& pattern, const BibFile& slot) {
  RestorePosition(store, entry, pattern, slot.savedMatchNumber, slot.savedEntryNumber);
  if (entry.entryNumber != slot.savedEntryNumber) {
    Rewind(store, entry);
    return;
  }
  SettleUnderPattern(store, entry, pattern);
}

// Other files are linked now: the entry that was current is found again in
// its own file (slot `k`, entry `local` of that file) among them, and gets
// the number it has in the new order. When its file is no longer linked,
// or the entry is gone, reading starts again at the first linked file.
void FindEntryAmongLinkedFiles(Store& store, Entry& entry, Pattern& pattern, int k, int32_t local) {
  Rewind(store, entry);
  if (local <= 0) return;
  const bool wasOn = pattern.on;
  pattern.on = false;
  bool ok = true, found = false;
  while (ok && !found) {
    const int32_t before = entry.entryNumber;
    AdvanceToMatch(store, ok, store.reachedLine, pattern, entry);
    if (!ok || entry.entryNumber != before + 1) break;  // the end, wrapped around
    found = store.files.current == k && entry.entryNumber - store.files.slot[k].entryBase == local;
  }
  pattern.on = wasOn;
  if (!found) {
    Rewind(store, entry);
    return;
  }
  ParseEntry(store, entry, store.reachedLine, true);
  entry.matchNumber = entry.entryNumber;
  SettleUnderPattern(store, entry, pattern);
}

// The file's index comes back with it: unchanged on disk, the saved entry
// is reached from its checkpoints instead of from the start.
void OpenNewCurrentFile(Store& store, Entry& entry, Pattern& pattern) {
  store.reader.Close();
  store.TakeParkedIndex(store.files.current);
  const BibFile& slot = store.files.slot[store.files.current];
  store.files.ReturnToCurrent();
  Rewind(store, entry);
  TakeReadOnly(store);
  if (slot.savedEntryNumber > 0) ResumeSavedEntry(store, entry, pattern, slot);
}

}  // namespace

bool FilesCommand(Store& store, Entry& entry, Pattern& pattern, DumpSettings& dumpSettings) {
  SavePosition(store, entry);
  const int oldSlot = store.files.current;
  const std::string oldName = store.files.currentName;
  const bool wasLinked = store.files.link;
  const BibFileTable before = store.files;
  bool switched = false;
  std::string newDump;
  if (FilesDialog(store, TheUserReporter(), newDump)) {
    // A file named for the first time, or a new aux place, may hold what a
    // stopped run left, as at start; it is dealt with before it is read.
    TakeCareOfLeftovers(store);
    // A new dump file name starts a new dump file.
    SetDumpFileName(dumpSettings, newDump);
    if (store.files.link && !wasLinked) {
      store.ParkIndex(oldSlot);
      Rewind(store, entry);
      switched = true;
    } else if (store.files.link && !SameLinkedFiles(before, store.files)) {
      store.reader.Close();
      FindEntryAmongLinkedFiles(store, entry, pattern, oldSlot,
                                before.slot[oldSlot].savedEntryNumber);
      switched = true;
    } else if (store.files.slot[store.files.current].name != oldName ||
               (wasLinked && !store.files.link)) {
      if (!wasLinked) store.ParkIndex(oldSlot);
      OpenNewCurrentFile(store, entry, pattern);
      switched = true;
    }
    // The dump file may not be one of the bibliography files now read.
    if (!Params.dumpFile.empty()) ChooseDumpFile(store, dumpSettings, false, 10, 10);
  }
  if (entry.matchNumber == 0) ClearEntryWindow();
  WriteFileLabel(store);
  return switched;
}

}  // namespace kiplex
