// The store's state in one object, created and held by core and passed to
// whoever reads or changes the bibliography (and the changes of the run,
// for Undo): the current file and its
// reading state (the reader with its line counter, the line remainder the
// next header search starts with, the entry whose fields were not read, the
// header line last reached and the entry index, with those of the files
// left), the table of linked files, the aux file's name, the memory-pool
// and debug switches, the @string macros met, and the working space of the
// parser and the writer. Screens and core move the
// reading position only through its methods and the store's functions.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "bib/entry.h"
#include "bib/tex_text.h"
#include "store/bib_reader.h"
#include "store/bibfiles.h"
#include "store/entry_index.h"
#include "store/parser.h"
#include "store/undo.h"
#include "store/writer.h"

namespace kiplex {

// The entry last found, when its fields were not read (see scanner.cpp).
struct UnreadEntry {
  bool pending = false;
  bool mustRead = false;  // an "@" stands inside a line already taken
  uint32_t generation = 0;
  uint64_t marks = 0;
  BibReader::Place afterHeader{};
  std::string header;
  int32_t headerAt = 0;  // which "@" of its line opens it
};

class Store {
 public:
  BibReader reader;          // the current file as it is read
  std::string remainder;     // what followed the last parsed entry on its line
  UnreadEntry unread;        // the entry last found, read without its fields
  Entry unreadScratch;       // where that entry is parsed only to pass over it
  std::string reachedLine;   // the header of the entry navigation reached last
  bool headerFresh = false;  // the header search took its line from the file, "@" first
  EntryIndex index;          // checkpoints of the reading (not in LINK mode)
  EntryIndex parkedIndex[kMaxBibFiles + 1];  // of the files left, by slot
  BibFileTable files;                        // the bibliography files and LINK mode
  std::string auxFileName;  // a full path, "[xms]" or "[ems]"; empty = editing disabled
  bool xmsAllowed = true;   // memory pools may hold the aux file (/noxms, /noems)
  bool emsAllowed = true;
  bool debugMessages = false;  // diagnostic boxes while choosing places
  bool readOnlyRun = false;    // /readonly: no bibliography file is changed in this run
  UndoHistory undo;            // the changes of this run, for Undo
  ParserBuffers parseBuffers;  // the parser's working space, kept from entry to entry
  WriterBuffers writeBuffers;  // the writer's, likewise
  StringMacroTable macros;     // the @string macros of the files read in this run
  // The files (full paths) and the directories (full, ending in "/") whose
  // leftovers of an earlier run were looked for already: each only once.
  std::set<std::string> leftoversFilesSeen, leftoversPlacesSeen;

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
  // The index serves the current file.
  bool IndexInUse() const { return index.enabled && !files.link; }
  // Reading of the open file resumes at checkpoint `at` of the index: the
  // next header search finds its entry. The caller sets the entry's counters.
  void ResumeAt(size_t at);
  // The file of `slot` is left: its index waits in the slot.
  void ParkIndex(int slot);
  // The file of `slot` becomes current: its index comes back from the slot,
  // to be kept by the next opening only if the file is unchanged.
  void TakeParkedIndex(int slot);
  // Makes the file at `position` of the link order current, closed.
  void MakeLinkedCurrent(int position);
  // The end of a run: the file closed and, with `eraseAux`, the aux file erased.
  void Close(bool eraseAux);
};

// The refusal of a change under /readonly: " FILE is read only (/readonly). "
inline std::string ReadOnlyRunText(const Store& store) {
  return " " + store.files.currentName + " is read only (/readonly). ";
}

}  // namespace kiplex
