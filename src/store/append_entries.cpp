// New entries appended to the current file itself, without an aux file: they
// are gathered as they come and written behind its last byte in one write
// when the output is finished. A write that fails, or a file that then does
// not read back as the old one with the new entries behind it, is cut back
// to its old size.
#include <memory>
#include <string>
#include <vector>

#include "config/parameters.h"
#include "files/filenames.h"
#include "host/filesystem.h"
#include "host/raw_file.h"
#include "store/backup.h"
#include "store/bib_reader.h"
#include "store/entry_extent.h"
#include "store/insertion.h"
#include "store/line_ends.h"
#include "store/safe_replace.h"
#include "store/scanner.h"
#include "store/splice.h"
#include "store/store.h"
#include "store/sync_place.h"
#include "store/writer.h"

namespace kiplex {

namespace {

// The entries of the file on disk from `from` to its end, each with its
// bytes, and a hash of those bytes; false when it cannot be read.
bool ScanEntries(const std::string& path, const SyncPlace& from, EntrySequence& found,
                 ByteHash& bytes) {
  EntryScan scan([&found](const EntrySpan& span) { found.Add(span); });
  if (!ScanFileFrom(path, from, FileSize(path), scan)) return false;
  scan.End();
  bytes.value = scan.Hash();
  return true;
}

class Appending : public EntryOutput {
 public:
  Appending(Store& store, StoreReporter& reporter)
      : store_(store),
        reporter_(reporter),
        bib_(store.files.currentName),
        read_(store.reader.OpenedStatus()) {}

  bool Open() override {
    if (FileChangedSince(store_, read_)) {
      reporter_.Error(FileChangedText(lastKey_));
      return false;
    }
    if (!Backup()) return false;
    // The file's lines are counted at block speed, those before the entry
    // index's last checkpoint known already; only its entries from the last
    // line that begins one are scanned, before and after: in front of that
    // line nothing changes, and it is read alike.
    BibReader reader;
    std::string_view first;
    if (reader.Open(bib_) != 0) {
      reporter_.Error(FileChangedText(lastKey_));
      return false;
    }
    reader.NextLine(first);  // the first line tells the line ends
    if (store_.IndexInUse() && store_.index.StillValid()) {
      const EntryIndex::Checkpoint& c = store_.index.At(store_.index.Size() - 1);
      if (c.headerLine - 1 > reader.LineCount() && c.lineStart <= read_.size)
        reader.ReturnTo({c.lineStart, c.headerLine - 1});
    }
    reader.PassLines(INT32_MAX);
    lines_ = reader.LineCount();
    lineEnd_ = std::string(reader.LineEnd());
    from_ = SyncPlaceBefore(bib_, reader.Here().offset, lines_ + 1);
    reader.Close();
    if (!ScanEntries(bib_, from_, expected_, oldBytes_) || FileChangedSince(store_, read_)) {
      reporter_.Error(FileChangedText(lastKey_));
      return false;
    }
    if (read_.size > 0 && !EndsWithLineEnd()) pending_ = lineEnd_;
    return true;
  }

  // With `keeplayout = yes` an entry with bytes of its own (a pasted copy)
  // keeps them; the writer writes any other.
  bool Write(const Entry& entry) override {
    std::string text;
    std::vector<ByteEdit> edits;
    if (Params.keepLayout && SpliceEntry(entry, lineEnd_, reporter_, text, edits)) {
      text += lineEnd_;
    } else {
      StringSink sink(lineEnd_);
      int32_t chars = 0;
      WriteEntry(sink, entry, FieldSelection::All(), kWriteBibTeX, chars, reporter_);
      text = std::move(sink.text);
    }
    lastHeaderLine_ = lines_ + 1;
    lastKey_ = entry.label;
    lines_ += static_cast<int32_t>(CountLineEnds(text.data(), text.size(), ' '));
    pending_ += text;
    expected_.Add(entry, std::string_view(text).substr(0, text.size() - lineEnd_.size()));
    return true;
  }

  SaveOutcome Finish() override {
    store_.reader.Close();
    if (FileChangedSince(store_, read_)) {
      store_.index.Drop();
      reporter_.Error(FileChangedText(lastKey_));
      return SaveOutcome::kKept;
    }
    host::File file;
    int error = file.OpenForWriting(bib_);
    if (error == 0) error = file.WriteAt(read_.size, pending_.data(), pending_.size());
    if (error == 0) error = file.Sync();
    if (error != 0) {
      store_.index.Drop();
      if (file.IsOpen()) CutBack(file);
      reporter_.Error(" Error writing " + bib_ + " (" + ErrorText(error) +
                      ") - nothing saved; the entry \"" + lastKey_ + "\" is in the clipboard. ");
      return SaveOutcome::kKept;
    }
    EntrySequence found;
    ByteHash bytes, added;
    added.Add(pending_);
    if (!ScanEntries(bib_, from_, found, bytes) || found != expected_ ||
        bytes.value !=
            ByteHash::Join(oldBytes_.value, added.value, static_cast<int64_t>(pending_.size()))) {
      store_.index.Drop();
      CutBack(file);
      reporter_.Error(ReadBackRefusedText(lastKey_));
      return SaveOutcome::kKept;
    }
    // The new bytes stand behind every checkpoint: the index still holds.
    host::FileStatus grown;
    if (file.Close() == 0 && host::Stat(bib_, &grown) == 0) store_.index.FileGrew(grown);
    else store_.index.Drop();
    return SaveOutcome::kSaved;
  }

  int32_t LastHeaderLine() const override { return lastHeaderLine_; }

 private:
  // The backup before the file's first change in the run, a copy: the file
  // is written in place. False when it failed and the user chose "Abort".
  // One made before as a second name of the file itself (for a rebuild's
  // rename) would change with it, so it is made a copy of its own.
  bool Backup() {
    bool failed = false;
    if (!store_.files.backupDone) MakeBackup(store_, failed, BackupFor::kWriteInPlace);
    const std::string backup = BackupName(bib_);
    if (!failed && SameFile(bib_, backup)) failed = !ReplaceWithCopy(bib_, backup).ok();
    if (!failed ||
        !reporter_.AskTwo(" Backup failed - possible full disk. ", "", "Abort", "Continue"))
      return true;
    reporter_.Error(BackupRefusedText(lastKey_));
    return false;
  }

  bool EndsWithLineEnd() const {
    host::File file;
    char last = 0;
    size_t got = 0;
    return file.OpenForReading(bib_) == 0 && file.ReadAt(read_.size - 1, &last, 1, &got) == 0 &&
           got == 1 && (last == '\n' || last == '\r');
  }

  // The file back to the size it had when it was read.
  void CutBack(host::File& file) {
    file.Truncate(read_.size);
    file.Sync();
  }

  Store& store_;
  StoreReporter& reporter_;
  const std::string bib_;
  const host::FileStatus read_;
  SyncPlace from_;          // where the scans begin
  EntrySequence expected_;  // the entries the file must hold from there when finished
  ByteHash oldBytes_;       // of the file as it was from there
  int32_t lines_ = 0;       // the lines of the file with the entries written so far
  int32_t lastHeaderLine_ = 0;
  std::string lastKey_;  // of the entry written last
  std::string lineEnd_ = "\n";
  std::string pending_;  // the bytes to append
};

}  // namespace

std::unique_ptr<EntryOutput> AppendEntries(Store& store, StoreReporter& reporter) {
  return std::make_unique<Appending>(store, reporter);
}

}  // namespace kiplex
