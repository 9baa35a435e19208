// New entries appended to the current file, without an aux file: they are
// gathered as they come; when the output is finished the old bytes (copied
// then, or when the output was made) and the new entries behind them go to
// the new content of the file (the safe replace), which must read back as
// the old file with the new entries behind it before it takes the file's
// place. A failure or a kill leaves the old file.
#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "config/parameters.h"
#include "files/filenames.h"
#include "files/io_error.h"
#include "host/filesystem.h"
#include "host/raw_file.h"
#include "store/aux_file.h"
#include "store/backup.h"
#include "store/bib_reader.h"
#include "store/entry_extent.h"
#include "store/insertion.h"
#include "store/line_ends.h"
#include "store/rebuild.h"
#include "store/safe_replace.h"
#include "store/scanner.h"
#include "store/splice.h"
#include "store/store.h"
#include "store/sync_place.h"
#include "store/undo.h"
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
  Appending(Store& store, StoreReporter& reporter, bool copyFirst)
      : store_(store),
        reporter_(reporter),
        bib_(store.files.currentName),
        read_(store.reader.OpenedStatus()) {
    if (!copyFirst || !store_.reader.IsOpen()) return;
    // The old bytes go to the new content now; a failure here only leaves
    // the copy to be made when the output is finished.
    copied_ = next_.Begin(bib_, RecoveryPlace(store_)).ok() && CopyOld(next_) == 0;
    if (!copied_) next_.Abandon();
  }

  bool Open() override {
    try {
      return Begin();
    } catch (const RuntimeErrorExit& error) {
      reporter_.Error(" Error reading " + bib_ + " (" + error.text + ") - nothing saved. ");
      return false;
    }
  }

 private:
  bool Begin() {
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
    bool ended = true;
    if (read_.size > 0) {
      if (const int error = EndsWithLineEnd(&ended)) {
        reporter_.Error(" Error reading " + bib_ + " (" + ErrorText(error) + ") - nothing saved. ");
        return false;
      }
    }
    if (!ended) pending_ = lineEnd_;
    return true;
  }

 public:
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
      WriteEntry(store_.writeBuffers, sink, entry, FieldSelection::All(), kWriteBibTeX, chars,
                 reporter_);
      text = std::move(sink.text);
    }
    return Take(entry, text);
  }

  bool WriteAsGiven(const Entry& entry, std::string_view given) override {
    StringSink sink(lineEnd_);
    WriteLines(sink, given);
    return Take(entry, sink.text);
  }

  SaveOutcome Finish() override {
    store_.reader.Close();
    if (FileChangedSince(store_, read_)) {
      store_.index.Drop();
      reporter_.Error(FileChangedText(lastKey_));
      return SaveOutcome::kKept;
    }
    store_.undo.Expect(bib_, read_.size, read_.size, static_cast<int64_t>(pending_.size()));
    Replacement& next = next_;
    ReplaceResult result;
    if (!copied_) {
      result = next.Begin(bib_, RecoveryPlace(store_));
      if (result.ok()) result.error = CopyOld(next);
    }
    if (result.ok()) result.error = next.Write(read_.size, pending_.data(), pending_.size());
    if (!result.ok()) {
      next.Abandon();
      store_.index.Drop();
      reporter_.Error(FailureText(result));
      return SaveOutcome::kKept;
    }
    EntrySequence found;
    ByteHash bytes, added;
    added.Add(pending_);
    if (!ScanEntries(next.ContentName(), from_, found, bytes) || found != expected_ ||
        bytes.value !=
            ByteHash::Join(oldBytes_.value, added.value, static_cast<int64_t>(pending_.size()))) {
      next.Abandon();
      store_.index.Drop();
      reporter_.Error(ReadBackRefusedText(lastKey_));
      return SaveOutcome::kKept;
    }
    if (FileChangedSince(store_, read_)) {
      next.Abandon();
      store_.index.Drop();
      reporter_.Error(FileChangedText(lastKey_));
      return SaveOutcome::kKept;
    }
    next.KeepOldAs(keepOldAs_);
    result = next.Commit();
    if (result.backupFailed) {
      if (!SaveWithoutBackup(ErrorText(result.error), lastKey_, reporter_)) {
        next.Abandon();
        store_.index.Drop();
        return SaveOutcome::kKept;
      }
      next.KeepOldAs("");
      result = next.Commit();
    }
    if (result.keptLinks && firstChange_) reporter_.Message(KeptLinksText(bib_));
    if (!result.ok()) {
      store_.index.Drop();
      reporter_.Error(FailureText(result));
      return SaveOutcome::kKept;
    }
    NoteBackupKept(store_, result, reporter_);
    // The old bytes are where they were and the new ones stand behind every
    // checkpoint: the index still holds, for the file as it now is.
    host::FileStatus grown;
    if (host::Stat(bib_, &grown) == 0) store_.index.FileGrew(grown);
    else store_.index.Drop();
    return SaveOutcome::kSaved;
  }

  int32_t LastHeaderLine() const override { return lastHeaderLine_; }

 private:
  // The entry's lines, each with its line end, go behind those before.
  bool Take(const Entry& entry, const std::string& text) {
    lastHeaderLine_ = lines_ + 1;
    lastKey_ = entry.label;
    lines_ += static_cast<int32_t>(CountLineEnds(text.data(), text.size(), ' '));
    pending_ += text;
    expected_.Add(entry, std::string_view(text).substr(0, text.size() - lineEnd_.size()));
    return true;
  }

  // The backup before the file's first change in the run; false when it
  // failed and the user chose "Abort".
  bool Backup() {
    if (store_.files.backupDone) return true;
    keepOldAs_ = BackupWithTheSave(store_);
    if (!keepOldAs_.empty()) return true;
    std::string cause;
    return MakeBackup(store_, &cause) || SaveWithoutBackup(cause, lastKey_, reporter_);
  }

  // The old file's bytes as they were read, at the start of the new content.
  int CopyOld(Replacement& next) const {
    host::File old;
    if (int error = old.OpenForReading(bib_)) return error;
    std::vector<char> block(static_cast<size_t>(std::min<int64_t>(read_.size, 1 << 20)) + 1);
    for (int64_t done = 0; done < read_.size;) {
      const size_t want = static_cast<size_t>(std::min<int64_t>(read_.size - done, block.size()));
      size_t got = 0;
      if (int error = old.ReadAt(done, block.data(), want, &got)) return error;
      if (got < want) return EIO;
      if (int error = next.Write(done, block.data(), got)) return error;
      done += static_cast<int64_t>(got);
    }
    return 0;
  }

  std::string FailureText(const ReplaceResult& result) const {
    if (!result.refusedPlace.empty())
      return " No permission to write in " + result.refusedPlace + ": " + bib_ + " was not saved. ";
    if (!result.recoveryFile.empty())
      return " Error writing " + bib_ + " (" + ErrorText(result.error) +
             ") - its new contents are kept in " + result.recoveryFile + ". ";
    return " Error writing " + bib_ + " (" + ErrorText(result.error) +
           ") - nothing saved; the entry \"" + lastKey_ + "\" is in the clipboard. ";
  }

  // Whether the file's last byte is a line end; 0 or the errno of the read.
  int EndsWithLineEnd(bool* ended) const {
    host::File file;
    char last = 0;
    size_t got = 0;
    if (int error = file.OpenForReading(bib_)) return error;
    if (int error = file.ReadAt(read_.size - 1, &last, 1, &got)) return error;
    *ended = got == 1 && (last == '\n' || last == '\r');
    return 0;
  }

  Store& store_;
  StoreReporter& reporter_;
  const std::string bib_;
  const host::FileStatus read_;
  const bool firstChange_ = !store_.files.backupDone;  // of this file in the run
  std::string keepOldAs_;  // the backup the commit keeps the old file as ("" = none)
  SyncPlace from_;                                     // where the scans begin
  EntrySequence expected_;  // the entries the file must hold from there when finished
  ByteHash oldBytes_;       // of the file as it was from there
  int32_t lines_ = 0;       // the lines of the file with the entries written so far
  int32_t lastHeaderLine_ = 0;
  std::string lastKey_;  // of the entry written last
  std::string lineEnd_ = "\n";
  std::string pending_;  // the bytes to append
  Replacement next_;     // the new content of the file
  bool copied_ = false;  // ... holds the old bytes already
};

}  // namespace

std::unique_ptr<EntryOutput> AppendEntries(Store& store, StoreReporter& reporter,
                                           bool copyFirst) {
  return RecordedForUndo(store, std::make_unique<Appending>(store, reporter, copyFirst));
}

}  // namespace kiplex
