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

// The files named in the table, each once.
std::set<std::string> FilesOpened(const Store& store) {
  std::set<std::string> files;
  for (int i = 1; i <= kMaxBibFiles; ++i)
    if (!store.files.slot[i].name.empty()) files.insert(store.files.slot[i].name);
  if (!store.files.currentName.empty()) files.insert(store.files.currentName);
  return files;
}

void RemoveStale(const Store& store, const std::set<std::string>& files) {
  std::set<std::string> places;
  for (const std::string& file : files) places.insert(DirectoryOf(file));
  if (!store.auxFileName.empty() && !IsMemoryAux(store.auxFileName))
    places.insert(DirectoryOf(store.auxFileName));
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
  const std::set<std::string> files = FilesOpened(store);
  RemoveStale(store, files);
  bool currentRestored = false;
  for (const std::string& file : files)
    if (OfferRecovery(store, file) && file == store.files.currentName) currentRestored = true;
  if (currentRestored) store.OpenCurrent();
}

}  // namespace kiplex
