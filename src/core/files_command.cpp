#include "core/files_command.h"

#include <string>

#include "core/main_loop.h"
#include "core/user_reporter.h"
#include "core/startup.h"
#include "dialogs/files_dialog.h"
#include "dump/dump_file.h"
#include "config/parameters.h"
#include "files/filenames.h"
#include "store/bibfiles.h"
#include "store/navigation.h"
#include "store/scanner.h"
#include "tui/widgets.h"

namespace kiplex {

namespace {

// In LINK mode the slot of the linked file being read keeps numbers counted
// from its own start.
void SavePosition(const Entry& entry) {
  const int k = BibFiles.link ? BibFiles.linkOrder[BibFiles.linkPosition] : BibFiles.current;
  if (BibFiles.link) BibFiles.current = k;
  BibFile& slot = BibFiles.slot[k];
  slot.savedEntryNumber = entry.entryNumber - (BibFiles.link ? slot.entryBase : 0);
  slot.savedMatchNumber = entry.matchNumber - (BibFiles.link ? slot.matchBase : 0);
  slot.savedHeaderLine = entry.headerLine;
  slot.savedBackupDone = BibFiles.backupDone;
}

// The entry saved in the slot is found again by its numbers. Under a
// pattern it must still fit; matchNumber is then counted again.
void ResumeSavedEntry(Entry& entry, Pattern& pattern, const BibFile& slot) {
  RestorePosition(entry, pattern, slot.savedMatchNumber, slot.savedEntryNumber);
  if (entry.entryNumber != slot.savedEntryNumber) {
    Rewind(entry);
    return;
  }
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
  Rewind(entry);
  bool ok = true;
  while (ok && entry.entryNumber < slot.savedEntryNumber) {
    const int32_t before = entry.entryNumber;
    GotoEntry(entry, entry.matchNumber + 1, true, "", pattern, ok);
    if (entry.entryNumber <= before) break;
  }
}

void OpenNewCurrentFile(Entry& entry, Pattern& pattern) {
  CurrentBibFile.Close();
  const BibFile& slot = BibFiles.slot[BibFiles.current];
  BibFiles.currentName = slot.name;
  Rewind(entry);
  BibFiles.readOnly = IsReadOnly(slot.name);
  BibFiles.backupDone = slot.savedBackupDone;
  if (slot.savedEntryNumber > 0) ResumeSavedEntry(entry, pattern, slot);
}

}  // namespace

bool FilesCommand(Entry& entry, Pattern& pattern) {
  SavePosition(entry);
  const std::string oldName = BibFiles.currentName;
  const bool wasLinked = BibFiles.link;
  const std::string oldDump = Params.dumpFile;
  bool switched = false;
  if (FilesDialog(TheUserReporter())) {
    // A new dump file name starts a new dump file.
    const std::string newDump = Params.dumpFile;
    Params.dumpFile = oldDump;
    SetDumpFileName(TheDumpSettings, newDump);
    if (BibFiles.link && !wasLinked) {
      Rewind(entry);
      switched = true;
    } else if (BibFiles.slot[BibFiles.current].name != oldName || (wasLinked && !BibFiles.link)) {
      OpenNewCurrentFile(entry, pattern);
      switched = true;
    }
    // The dump file may not be one of the bibliography files now read.
    if (!Params.dumpFile.empty()) ChooseDumpFile(TheDumpSettings, false, 10, 10);
  }
  if (entry.matchNumber == 0) ClearEntryWindow();
  WriteFileLabel();
  return switched;
}

}  // namespace kiplex
