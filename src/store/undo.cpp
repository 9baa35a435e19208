/*
 * Keeps the bytes each save replaced and puts them back on request, the latest change first.
 * Expect has to run before the file is replaced, since it reads the old bytes from it; the wrapped
 * output's Finish then calls After, which turns them into a step together with the file's new
 * status. Undoing splices the old bytes into the file only while that status still matches, and
 * reads the result back before the step is dropped.
 */
#include "store/undo.h"

#include <algorithm>

#include "store/aux_file.h"
#include "store/insertion.h"
#include "store/safe_replace.h"
#include "store/store.h"

namespace kiplex {

namespace {

// The whole file; false when it cannot be read.
bool ReadWhole(const std::string& path, std::string& bytes) {
  bytes.clear();
  host::File file;
  if (file.OpenForReading(path) != 0) return false;
  char block[1 << 16];
  for (int64_t at = 0;;) {
    size_t got = 0;
    if (file.ReadAt(at, block, sizeof block, &got) != 0) return false;
    if (got == 0) return true;
    bytes.append(block, got);
    at += static_cast<int64_t>(got);
  }
}

// The bytes of a string as a stream to read, for the safe replace.
class BytesStream : public Stream {
 public:
  explicit BytesStream(const std::string& bytes) : bytes_(bytes) {}
  int64_t GetPos() override { return position_; }
  int64_t GetSize() override { return static_cast<int64_t>(bytes_.size()); }
  void Read(void* buffer, size_t count) override {
    if (position_ + static_cast<int64_t>(count) > GetSize()) {
      Error(kStreamReadError, 0);
      return;
    }
    std::copy_n(bytes_.data() + position_, count, static_cast<char*>(buffer));
    position_ += static_cast<int64_t>(count);
  }
  void Seek(int64_t position) override { position_ = std::clamp<int64_t>(position, 0, GetSize()); }
  void Truncate() override { Error(kStreamWriteError, 0); }
  void Write(const void*, size_t) override { Error(kStreamWriteError, 0); }

 private:
  // Held by reference, so the string must outlive the stream.
  const std::string& bytes_;
  int64_t position_ = 0;
};

// Passes each call on to the output it wraps; only Finish adds something, reporting the outcome to
// the history once the file has its final state.
class Recorded : public EntryOutput {
 public:
  Recorded(Store& store, std::unique_ptr<EntryOutput> inner)
      : store_(store), inner_(std::move(inner)) {}
  bool Open() override { return inner_->Open(); }
  bool Write(const Entry& entry) override { return inner_->Write(entry); }
  bool WriteAsGiven(const Entry& entry, std::string_view text) override {
    return inner_->WriteAsGiven(entry, text);
  }
  SaveOutcome Finish() override {
    const SaveOutcome outcome = inner_->Finish();
    store_.undo.After(store_.files.currentName, outcome == SaveOutcome::kSaved);
    return outcome;
  }
  int32_t LastHeaderLine() const override { return inner_->LastHeaderLine(); }

 private:
  Store& store_;
  std::unique_ptr<EntryOutput> inner_;
};

}  // namespace

// Replacing bytes 100 to 140 with 55 new ones stores at = 100, the 40 old bytes and inserted = 55.
// When from is greater than to, or the old bytes cannot all be read, nothing is expected, and a
// save then empties the history.
void UndoHistory::Expect(const std::string& file, int64_t from, int64_t to, int64_t inserted) {
  next_ = UndoStep{};
  next_.file = file;
  next_.at = from;
  next_.inserted = inserted;
  expected_ = from <= to;
  if (!expected_) return;
  host::File in;
  next_.removed.resize(static_cast<size_t>(to - from));
  size_t got = 0;
  expected_ = in.OpenForReading(file) == 0 &&
              in.ReadAt(from, next_.removed.data(), next_.removed.size(), &got) == 0 &&
              got == next_.removed.size();
}

void UndoHistory::After(const std::string& file, bool saved) {
  if (saved) {
    // A step's offsets hold only for the file as that step left it. A saved change without a step
    // of its own would break the chain back to the earlier ones, so they all go; a failed save
    // leaves them alone.
    if (expected_ && next_.file == file && host::Stat(file, &next_.after) == 0)
      steps_.push_back(std::move(next_));
    else
      steps_.clear();
  }
  expected_ = false;
  next_ = UndoStep{};
}

void UndoHistory::Undone(const host::FileStatus& now) {
  // Copied, because pop_back destroys the step that holds the name.
  const std::string file = steps_.back().file;
  steps_.pop_back();
  for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
    if (step->file == file) {
      // The file has again the bytes this earlier step left, but undoing rewrote it and so changed
      // its status. Without the new status here, the next undo would answer kChangedSince.
      step->after = now;
      return;
    }
  }
}

std::unique_ptr<EntryOutput> RecordedForUndo(Store& store, std::unique_ptr<EntryOutput> output) {
  return std::make_unique<Recorded>(store, std::move(output));
}

UndoResult UndoLastChange(Store& store, std::string* file, int* error) {
  UndoHistory& history = store.undo;
  if (history.Empty()) return UndoResult::kNothing;
  const UndoStep& step = history.Last();
  if (step.file != store.files.currentName) {
    if (file) *file = step.file;
    return UndoResult::kOtherFile;
  }
  // From here on the reader stays closed whatever the result, and the caller has to open the file
  // again.
  store.reader.Close();
  host::FileStatus now;
  std::string bytes;
  if (host::Stat(step.file, &now) != 0 || !host::SameStatus(now, step.after) ||
      !ReadWhole(step.file, bytes) || static_cast<int64_t>(bytes.size()) != now.size ||
      step.at + step.inserted > now.size)
    return UndoResult::kChangedSince;
  // With at = 100, 40 removed bytes and inserted = 55, this joins bytes 0 to 100, the 40 old ones
  // and everything from 155 on. The size check above keeps both offsets inside the file.
  const std::string restored = bytes.substr(0, static_cast<size_t>(step.at)) + step.removed +
                               bytes.substr(static_cast<size_t>(step.at + step.inserted));
  BytesStream content(restored);
  const ReplaceResult replaced = ReplaceFileContent(content, step.file, RecoveryPlace(store));
  if (!replaced.ok()) {
    if (error) *error = replaced.error;
    if (replaced.targetChanged) {
      BytesStream back(bytes);
      ReplaceFileContent(back, step.file, RecoveryPlace(store));
    }
    return UndoResult::kWriteFailed;
  }
  std::string written;
  if (!ReadWhole(step.file, written) || written != restored) {
    BytesStream back(bytes);
    ReplaceFileContent(back, step.file, RecoveryPlace(store));
    return UndoResult::kReadBackFailed;
  }
  host::FileStatus undone;
  if (host::Stat(step.file, &undone) != 0) return UndoResult::kReadBackFailed;
  // The splice can shift every line behind it, so the checkpoints' offsets no longer hold.
  store.index.Drop();
  // This destroys the entry that step refers to, so step must not be used afterwards.
  history.Undone(undone);
  return UndoResult::kDone;
}

}  // namespace kiplex
