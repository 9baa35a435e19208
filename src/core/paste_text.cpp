/*
 * Takes a pending paste, turns it down if it is too large or the file may not be changed, and
 * otherwise splits it into entries and has them added. The paste is fetched before the checks, so
 * a refused one is used up too.
 */
#include "core/paste_text.h"

#include <string>
#include <vector>

#include "core/app.h"
#include "core/edit_menu.h"
#include "core/shutdown.h"
#include "core/user_reporter.h"
#include "edit/add_entry.h"
#include "store/store.h"
#include "tui/input.h"
#include "tui/widgets.h"

namespace kiplex {

bool PasteText(Store& store, Entry& entry, Pattern& pattern) {
  std::string text;
  bool refused = false;
  if (!TakePaste(text, refused)) return false;
  if (refused) {
    ShowError(" The pasted text is larger than 1 MB: it was not taken. ");
    return false;
  }
  if (store.files.link) {
    ShowError(" Paste not allowed while in LINK mode! ");
    return false;
  }
  if (store.readOnlyRun || store.files.readOnly) {
    ShowError(store.readOnlyRun ? ReadOnlyRunText(store) : ReadOnlyText(store));
    return false;
  }
  const std::vector<std::string> pasted = PastedEntries(text);
  if (pasted.empty()) {
    ShowMessage(" The pasted text holds no BibTeX entry. ");
    return false;
  }
  const SaveOutcome outcome = AddPastedEntries(store, entry, pattern, pasted, TheUserReporter());
  if (outcome == SaveOutcome::kEndProgram) {
    // The false keeps the aux file from being erased, as it may hold the latest contents after a
    // failed rebuild.
    ShutDown(store, false);
    ExitProgram(1);
  }
  return outcome == SaveOutcome::kSaved;
}

}  // namespace kiplex
