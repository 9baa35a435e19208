// The changes of this run, kept so that Undo can take them back one by one
// to the file's first state: for each, where the file changed, the bytes
// the change took out there and how many it put in, a hash of the file
// the file's status as the change left it (so that a file another program
// changed since is never "undone" over). Recording reads only the bytes a
// change takes out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/filesystem.h"

namespace kiplex {

class Store;
class EntryOutput;

struct UndoStep {
  std::string file;        // the full name of the file changed
  int64_t at = 0;          // where the change begins
  std::string removed;     // the bytes it took out there
  int64_t inserted = 0;    // the number of bytes it put in their place
  host::FileStatus after;  // the file as the change left it
};

class UndoHistory {
 public:
  // A change of `file` is about to take its bytes from `from` to `to` out
  // and put `inserted` bytes there; they are read from the file now.
  void Expect(const std::string& file, int64_t from, int64_t to, int64_t inserted);
  // After it: when `saved`, the change expected becomes a step (a saved
  // change that was not expected cannot be taken back, nor can any before
  // it: the history is emptied).
  void After(const std::string& file, bool saved);
  bool Empty() const { return steps_.empty(); }
  const UndoStep& Last() const { return steps_.back(); }
  // The last step was taken back and the file is as the step before it
  // left it, now with the status `now`.
  void Undone(const host::FileStatus& now);
  void Clear() { steps_.clear(); }

 private:
  bool expected_ = false;
  UndoStep next_;
  std::vector<UndoStep> steps_;
};

// An output whose change, when it is finished and saved, becomes a step of
// the store's history.
std::unique_ptr<EntryOutput> RecordedForUndo(Store& store, std::unique_ptr<EntryOutput> output);

// What Undo did: nothing to undo; the last change was in another file (its
// name in `file`); the file was changed by another program since; the file
// was not written (the errno in `error`) or did not read back as it should
// (left as it was before the undo); or the last change was taken back.
enum class UndoResult { kNothing, kOtherFile, kChangedSince, kWriteFailed, kReadBackFailed, kDone };

// Takes the last change back by putting the file's bytes as they were
// before it in place of the file through the safe replace, and reads the
// file back to prove it. The store's reading is closed; the caller rewinds.
UndoResult UndoLastChange(Store& store, std::string* file, int* error);

}  // namespace kiplex
