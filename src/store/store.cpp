#include "store/store.h"

#include <string_view>

#include "files/io_error.h"
#include "store/aux_file.h"
#include "store/scanner.h"

namespace kiplex {

namespace {

Store gStore;

}  // namespace

BibReader& CurrentBibFile = gStore.reader;
std::string& LineRemainder = gStore.remainder;
BibFileTable& BibFiles = gStore.files;
std::string& AuxFileName = gStore.auxFileName;
bool& XmsAllowed = gStore.xmsAllowed;
bool& EmsAllowed = gStore.emsAllowed;
bool& DebugMessages = gStore.debugMessages;

Store& TheStore() { return gStore; }

void ResetStore() {
  ResetReading();
  const Store fresh;
  gStore.files = fresh.files;
  gStore.auxFileName = fresh.auxFileName;
  gStore.xmsAllowed = fresh.xmsAllowed;
  gStore.emsAllowed = fresh.emsAllowed;
  gStore.debugMessages = fresh.debugMessages;
}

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

}  // namespace kiplex
