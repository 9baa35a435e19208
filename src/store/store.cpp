/*
 * Moves the reading position between files and entries. Opening starts the current file with an
 * empty line remainder; the two jumps put the reader just before a header's line, read it and
 * leave its text from the "@" on in the remainder, where the next header search begins. Switching
 * to a linked file only closes the reader, so OpenCurrent has to follow.
 */
#include "store/store.h"

#include <string_view>
#include <utility>

#include "files/filenames.h"
#include "files/io_error.h"
#include "store/entry_extent.h"
#include "store/scanner.h"

namespace kiplex {

void Store::OpenCurrent() {
  if (const int err = reader.Open(files.currentName)) RuntimeError(err);
  remainder.clear();
  if (IndexInUse()) index.FileOpened(files.currentName, reader.OpenedStatus());
  else index.Drop();
}

void Store::ResumeAt(size_t at) {
  const EntryIndex::Checkpoint& c = index.At(at);
  reader.ReturnTo({c.lineStart, c.headerLine - 1});
  std::string_view line;
  remainder.clear();
  if (reader.NextLine(line)) remainder.assign(line.substr(line.find('@')));
  unread.pending = false;
}

// The switch stays the store's own: a slot's index only lends its checkpoints.
void Store::ParkIndex(int slot) {
  const bool enabled = index.enabled;
  parkedIndex[slot] = std::move(index);
  index = EntryIndex();
  index.enabled = enabled;
}

void Store::TakeParkedIndex(int slot) {
  const bool enabled = index.enabled;
  index = std::move(parkedIndex[slot]);
  index.enabled = enabled;
  parkedIndex[slot] = EntryIndex();
}

void Store::StartAtHeader(int32_t headerLine, int32_t headerAt) {
  remainder.clear();
  index.Distrust();
  if (IndexInUse()) {
    const int at = index.BeforeLine(headerLine);
    if (at >= 0 && index.At(at).headerLine - 1 > reader.LineCount() && index.StillValid())
      reader.ReturnTo({index.At(at).lineStart, index.At(at).headerLine - 1});
  }
  std::string_view line;
  while (reader.LineCount() < headerLine - 1 && reader.NextLine(line)) {
  }
  if (!reader.NextLine(line)) return;
  size_t at = MarkAt(line, headerAt);
  if (at == std::string_view::npos || OpeningAt(line.substr(at)) == HeaderOpening::kNone)
    at = line.find('@');
  if (at != std::string_view::npos) remainder.assign(line.substr(at));
}

void Store::MakeLinkedCurrent(int position) {
  files.linkPosition = position;
  files.MakeCurrent(files.linkOrder[position]);
  reader.Close();
}

void Store::Close(bool eraseAux) {
  reader.Close();
  if (eraseAux && !auxFileName.empty()) EraseFile(auxFileName);
}

}  // namespace kiplex
