// The store's state in one object: the current bibliography file and its
// reading state (the reader with its line counter, and the line remainder
// the next header search starts with), the table of linked files, the aux
// file's name and the memory-pool and debug switches. The screens and core
// move the reading position only through its methods.
#pragma once

#include <cstdint>
#include <string>

#include "store/bib_reader.h"
#include "store/bibfiles.h"

namespace kiplex {

class Store {
 public:
  BibReader reader;         // the current file as it is read
  std::string remainder;    // what followed the last parsed entry on its line
  BibFileTable files;       // the bibliography files and LINK mode
  std::string auxFileName;  // a full path, "[xms]" or "[ems]"; empty = editing disabled
  bool xmsAllowed = true;   // memory pools may hold the aux file (/noxms, /noems)
  bool emsAllowed = true;
  bool debugMessages = false;  // diagnostic boxes while choosing places

  // Opens the current file (files.currentName) at its start with nothing
  // left over from a line; a failure ends the program (RuntimeError).
  void OpenCurrent();
  // The next header search starts at the next line.
  void ClearRemainder() { remainder.clear(); }
  // The reading goes to the entry whose header is on `headerLine`, the
  // headerAt-th "@" of the line (the first where that is no header): the
  // header waits in the line remainder, and the search counts its line
  // as read already.
  void StartAtHeader(int32_t headerLine, int32_t headerAt);
};

// The program's one store; the store's own modules reach its parts by the
// names CurrentBibFile, LineRemainder, BibFiles, AuxFileName, XmsAllowed,
// EmsAllowed and DebugMessages.
Store& TheStore();
// The store as at the program's start: the current file closed, nothing
// left over from its reading, no files, no aux file, the switches at their
// defaults.
void ResetStore();

}  // namespace kiplex
