// The Add command: where the new entries go (the Add menu), their names
// (asked for and checked against the file's names), the entry editor on
// each, and the entries written into the file at that place, one after
// another while AddMultiple is on, each as soon as it is saved.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bib/entry.h"
#include "bib/pattern.h"
#include "edit/entry_editor.h"
#include "store/rebuild.h"
#include "store/store.h"
#include "store/store_reporter.h"
#include "tui/widgets.h"

namespace kiplex {

class Store;

struct AddSetup {
  MenuRecord& menu;  // the Add menu; it keeps its choice from one Add to the next
  int menuColumn;    // the column of the " Add " item of the top menu bar
  const EntryEditorSetup& editor;
  StoreReporter& reporter;  // the questions and boxes of the store's steps
};

// Adds entries to the current file. Afterwards `entry` is the entry added
// last, or the entry that was current before when none was added. An entry
// the file could not take waits in the editor's clipboard, and the box
// says so. kEndProgram after "Abort" to a failed replace: the
// program is to end, keeping the file with the latest contents.
SaveOutcome AddEntry(Store& store, Entry& entry, Pattern& pattern, const AddSetup& setup);

// The BibTeX entries of pasted text (those a file would read, whole up to
// their closing delimiter), each as its bytes from its "@".
std::vector<std::string> PastedEntries(std::string_view text);

// Appends pasted entries at the end of the current file, after asking
// " Add N pasted entries at the end of the file? ": each under a name that
// passed the checks of Add (a refused one is asked for again; one given
// up leaves its entry out), written as it was pasted, all in one change.
// Afterwards `entry` is the entry added last, or the one current before.
SaveOutcome AddPastedEntries(Store& store, Entry& entry, Pattern& pattern,
                             const std::vector<std::string>& pasted, StoreReporter& reporter);

}  // namespace kiplex
