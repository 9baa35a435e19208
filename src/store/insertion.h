// New entries put into the current file one after another: at a line of
// it, through a rebuild whose aux file moves to a place with more room when
// its own runs short between entries, or appended at its end. The file is
// changed only when the output is finished, and any failure leaves it as
// it was.
#pragma once

#include <cstdint>
#include <memory>

#include "bib/entry.h"
#include "bib/pattern.h"
#include "store/rebuild.h"
#include "store/store.h"
#include "store/store_reporter.h"

namespace kiplex {

class Store;

class EntryOutput {
 public:
  // Not finished: what was begun (the aux file) is dropped.
  virtual ~EntryOutput() = default;
  // Before the first entry: the file must be unchanged since it was read;
  // the backup before its first change in the run (asked about when it
  // fails); a place for the output. False when nothing is to be written:
  // the reason has been reported.
  virtual bool Open() = 0;
  // The entry behind those written before it. False when no place is left
  // for the output: it is dropped and the file stays as it was.
  virtual bool Write(const Entry& entry) = 0;
  // The same with the entry written as `text` stands (its bytes from its
  // "@" to its closing delimiter, the line ends the file's own).
  virtual bool WriteAsGiven(const Entry& entry, std::string_view text) = 0;
  // The rest of the file; the new file read back must hold one more entry
  // for each one written, and the file must still be the one that was
  // read; then it takes the old one's place.
  virtual SaveOutcome Finish() = 0;
  // The line on which the entry written last begins in the new file.
  virtual int32_t LastHeaderLine() const = 0;
};

// At the entry whose header is the headerAt-th "@" (0: the first) of
// `line`, as the entry extents find it: in front of its "@", with the text
// before that "@" kept as a line of its own in front of the new entries;
// or (`behind`) right behind its closing delimiter, the rest of its line
// going on a line of its own when another item begins there, else behind
// that line. Behind the file's last line when the file ends before `line`.
// Never inside an item: when no such entry stands there, nothing is
// written (the file is taken as changed).
std::unique_ptr<EntryOutput> InsertEntries(Store& store, int32_t line, int32_t headerAt,
                                           bool behind, Pattern& pattern,
                                           StoreReporter& reporter);

// Behind the file's last line, written into the file itself (no aux file).
// With `copyFirst` the old bytes are copied into the file's new content at
// once, so that the disk writes them while the caller goes on (the name
// list, the editor) and the output has only its entries left to write.
std::unique_ptr<EntryOutput> AppendEntries(Store& store, StoreReporter& reporter,
                                           bool copyFirst = false);

}  // namespace kiplex
