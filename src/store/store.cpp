#include "store/store.h"

#include <string_view>

#include "files/filenames.h"
#include "files/io_error.h"
#include "store/scanner.h"

namespace kiplex {

void Store::OpenCurrent() {
  if (const int err = reader.Open(files.currentName)) RuntimeError(err);
  remainder.clear();
}

void Store::StartAtHeader(int32_t headerLine, int32_t headerAt) {
  remainder.clear();
  std::string_view line;
  while (reader.LineCount() < headerLine - 1 && reader.NextLine(line)) {
  }
  if (!reader.NextLine(line)) return;
  size_t at = line.find('@');
  for (int32_t k = 0; k < headerAt && at != std::string_view::npos; ++k) at = line.find('@', at + 1);
  if (at == std::string_view::npos || !IsDeclaredHeader(line.substr(at))) at = line.find('@');
  if (at != std::string_view::npos) remainder.assign(line.substr(at));
}

void Store::MakeLinkedCurrent(int position) {
  files.linkPosition = position;
  files.current = files.linkOrder[position];
  files.currentName = files.slot[files.current].name;
  reader.Close();
}

void Store::Close(bool eraseAux) {
  reader.Close();
  if (eraseAux && !auxFileName.empty()) EraseFile(auxFileName);
}

}  // namespace kiplex
