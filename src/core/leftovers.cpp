#include "core/leftovers.h"

#include <set>
#include <string>

#include "files/filenames.h"
#include "host/raw_file.h"
#include "host/temporary_files.h"
#include "store/aux_file.h"
#include "store/safe_replace.h"
#include "store/store.h"
#include "tui/widgets.h"

namespace kiplex {

namespace {

// The files named in the table that were not looked at before, each once;
// they count as looked at from now on.
std::set<std::string> NewFiles(Store& store) {
  std::set<std::string> files;
  auto take = [&](const std::string& name) {
    if (!name.empty() && store.leftoversFilesSeen.insert(ExpandPath(name)).second)
      files.insert(name);
  };
  for (int i = 1; i <= kMaxBibFiles; ++i) take(store.files.slot[i].name);
  take(store.files.currentName);
  return files;
}

// The stale temporaries of the directories of the files named and of the
// aux place, those not looked at before.
void RemoveStale(Store& store) {
  std::set<std::string> places;
  auto take = [&](const std::string& place) {
    if (store.leftoversPlacesSeen.insert(place).second) places.insert(place);
  };
  for (int i = 1; i <= kMaxBibFiles; ++i)
    if (!store.files.slot[i].name.empty()) take(DirectoryOf(store.files.slot[i].name));
  if (!store.files.currentName.empty()) take(DirectoryOf(store.files.currentName));
  if (!store.auxFileName.empty() && !IsMemoryAux(store.auxFileName))
    take(DirectoryOf(store.auxFileName));
  int removed = 0;
  for (const std::string& place : places)
    removed += host::RemoveStaleTemporaries(place, host::ProcessStartNs());
  if (removed > 0)
    ShowMessage(" Removed " + std::to_string(removed) + " temporary file" +
                (removed == 1 ? "" : "s") + " left by an earlier run. ");
}

// Offers the recovery file of `file`, if there is one; true when the file
// was restored from it.
bool OfferRecovery(const Store& store, const std::string& file) {
  const std::string recovery = FindRecoveryFile(RecoveryPlaces(store, file), file);
  if (recovery.empty()) return false;
  if (!AskYesNo(" " + file + " was being saved when the program stopped: restore it? "))
    return false;
  const ReplaceResult result = RestoreFromRecovery(recovery, file, RecoveryPlace(store));
  if (result.ok()) return true;
  ShowError(" " + file + " could not be restored (" + ErrorText(result.error) +
            "); its saved contents stay in " + recovery + ". ");
  return false;
}

}  // namespace

void TakeCareOfLeftovers(Store& store) {
  RemoveStale(store);
  const std::set<std::string> files = NewFiles(store);
  bool currentRestored = false;
  for (const std::string& file : files)
    if (OfferRecovery(store, file) && file == store.files.currentName) currentRestored = true;
  if (currentRestored) store.OpenCurrent();
}

}  // namespace kiplex
