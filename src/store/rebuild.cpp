#include "store/rebuild.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>

#include "config/parameters.h"
#include "store/aux_file.h"
#include "store/backup.h"
#include "store/bib_reader.h"
#include "store/bibfiles.h"
#include "store/entry_extent.h"
#include "files/filenames.h"
#include "host/raw_file.h"
#include "store/navigation.h"
#include "store/parser.h"
#include "store/safe_replace.h"
#include "store/scanner.h"
#include "store/store.h"
#include "store/writer.h"

namespace kiplex {

namespace {

constexpr size_t kBlockSize = 1 << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Worded so that the 74 columns of the error box break them between words.
const char* const kChangedText =
    " The file was changed by another program since it was read - nothing was "
    "saved. The file has been read again; the entry is kept in the clipboard. ";
const char* const kRefusedText =
    " The rebuilt file did not read back exactly as it should - the save was "
    "refused, the file is left as it was, and the entry is kept in the clipboard. ";

RebuildHook Hook = nullptr;

void At(RebuildPoint point) {
  if (Hook) Hook(point);
}

bool IsMemoryName(const std::string& name) { return name == "[xms]" || name == "[ems]"; }

EntryKey KeyOf(const Entry& entry) {
  return EntryKey{entry.type, entry.label.empty() ? kUnNamedLabel : entry.label};
}

bool AllBlank(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

bool SameStatus(const host::FileStatus& a, const host::FileStatus& b) {
  return a.size == b.size && a.modifiedNs == b.modifiedNs && a.device == b.device &&
         a.inode == b.inode;
}

// Bytes into the aux text in large blocks, hashed as they go.
class AuxWriter {
 public:
  explicit AuxWriter(TextStream& out) : out_(out) { block_.reserve(kBlockSize + 4096); }
  void Bytes(std::string_view bytes) {
    if (bytes.empty()) return;
    block_.append(bytes);
    hash_.Add(bytes);
    size_ += static_cast<int64_t>(bytes.size());
    if (block_.size() >= kBlockSize) Flush();
  }
  int64_t Size() const { return size_; }
  uint64_t Hash() const { return hash_.value; }
  bool Finish() {
    Flush();
    return out_.StatusOk();
  }

 private:
  void Flush() {
    if (block_.empty()) return;
    out_.WriteText(block_);
    block_.clear();
    At(RebuildPoint::kAuxBlockWritten);
  }

  TextStream& out_;
  std::string block_;
  ByteHash hash_;
  int64_t size_ = 0;
};

// The key found on the start line is that of the entry the change is about.
bool IsTheEntry(const EntryKey& key, RewriteMode mode, const Entry& entry,
                const std::string& oldName) {
  if (mode == RewriteMode::kReplace) return oldName.empty() || key.label == oldName;
  if (mode == RewriteMode::kDelete) return key.label == entry.label && key.type == entry.type;
  return true;
}

// Feeds the lines of the file `name`, each with its end, to `line`; false
// when it cannot be read.
bool ForEachLine(const std::string& name, const std::function<void(std::string_view)>& line) {
  BibReader reader;
  if (reader.Open(name) != 0) return false;
  std::string_view raw;
  while (reader.NextLine(raw)) line(reader.LastLineWithEnd());
  return true;
}

// The same for the bytes of a stream from its start.
bool ForEachLine(Stream& stream, const std::function<void(std::string_view)>& line) {
  stream.Seek(0);
  const int64_t size = stream.GetSize();
  std::string pending;
  std::vector<char> chunk(kBlockSize);
  for (int64_t done = 0; done < size && stream.Status() == kStreamOk;) {
    const size_t count = static_cast<size_t>(std::min<int64_t>(size - done, kBlockSize));
    stream.Read(chunk.data(), count);
    if (stream.Status() != kStreamOk) return false;
    done += static_cast<int64_t>(count);
    std::string_view bytes(chunk.data(), count);
    for (size_t nl; (nl = bytes.find('\n')) != std::string_view::npos;) {
      pending.append(bytes.substr(0, nl + 1));
      line(pending);
      pending.clear();
      bytes.remove_prefix(nl + 1);
    }
    pending.append(bytes);
  }
  if (!pending.empty()) line(pending);
  return stream.Status() == kStreamOk;
}

// Brings the reading of the file back to the entry numbers of `entry`
// without changing what `entry` holds.
void Reposition(const Entry& entry, Pattern& pattern) {
  Entry work;
  Rewind(work);
  RestorePosition(work, pattern, entry.matchNumber, entry.entryNumber);
}

// Reads the entry whose header is the headerAt-th "@" of `line` (its line
// beginning at byte `lineStart`) of the new file, or the first one after;
// its counters continue from one below `entryNumber` and `matchNumber`. No
// entry is current when none follows.
void ReadAgainAt(Entry& entry, Pattern& pattern, int32_t line, int64_t lineStart,
                 int32_t headerAt, int32_t entryNumber, int32_t matchNumber) {
  Rewind(entry);
  CurrentBibFile.ReturnTo({lineStart, line - 1});
  std::string_view raw;
  if (CurrentBibFile.NextLine(raw)) {
    size_t at = raw.find('@');
    for (int32_t k = 0; k < headerAt && at != std::string_view::npos; ++k) at = raw.find('@', at + 1);
    if (at != std::string_view::npos) LineRemainder.assign(raw.substr(at));
  }
  const int32_t below = std::max(entryNumber - 1, 0);
  entry.entryNumber = below;
  entry.matchNumber = pattern.on ? std::max(matchNumber - 1, 0) : below;
  bool ok = true;
  std::string header;
  AdvanceToMatch(ok, header, pattern, entry);
  if (!ok || entry.entryNumber <= below) {
    Rewind(entry);
    return;
  }
  if (!pattern.on) ParseEntry(entry, header, true);
}

// Where a header was found, for reading the new file again there.
struct HeaderPlace {
  bool found = false;
  int32_t line = 0;
  int32_t headerAt = 0;
  int64_t lineStart = 0;
};

std::string WriteErrorText(TextStream& aux) {
  if (IsMemoryName(AuxFileName))
    return " Not enough room in " + AuxFileName + " for the aux file - nothing saved. ";
  std::string why = "write error";
  const int64_t info = aux.Base().ErrorInfo();
  if (info > 0 && info < 4096) why = ErrorText(static_cast<int>(info));
  return " Error writing aux file " + AuxFileName + " (" + why + ") - nothing saved. ";
}

// The name of a file that holds the latest contents, for the user to take
// them from: the aux file itself on a disk, else a new file written from
// memory beside the bibliography file or in the current directory; "" when
// none could be written.
std::string KeepLatestContents(std::unique_ptr<TextStream>& aux) {
  if (!IsMemoryName(AuxFileName)) {
    aux.reset();
    return AuxFileName;
  }
  for (const std::string& place : {DirectoryOf(BibFiles.currentName), std::string()}) {
    const std::string name = MakeTempFile(place);
    if (name.empty()) continue;
    if (ReplaceFileContent(*aux, name).ok()) return name;
    EraseFile(name);
  }
  return "";
}

// One rebuild of the current file, in the order its steps run. A step
// that fails has reported why (or left the reason in `error_` for GiveUp
// and DropAux); nothing is replaced unless every step before it held.
//
// The new file is the old one with the bytes between two cut points put
// in place of the ones there: the entry written (replace, insert), or
// nothing (delete). The cut points follow the entry's own bytes, from its
// "@" to its closing delimiter; an entry that stood on lines of its own
// takes those lines with it when it goes, and a new one goes in front of
// the current entry on lines of its own.
class Rebuild {
 public:
  Rebuild(int32_t startLine, Entry& entry, RewriteMode mode, Pattern& pattern,
          const std::string& oldName, StoreReporter& reporter)
      : startLine_(startLine),
        entry_(entry),
        mode_(mode),
        pattern_(pattern),
        oldName_(oldName),
        reporter_(reporter),
        read_(CurrentBibFile.OpenedStatus()),
        bib_(BibFiles.currentName),
        oldKey_(mode == RewriteMode::kReplace && !oldName.empty()
                    ? EntryKey{entry.type, oldName}
                    : KeyOf(entry)),
        rememberedEntry_(entry.entryNumber),
        rememberedMatch_(entry.matchNumber) {}

  SaveOutcome Run() {
    // Changed or gone since it was read: no backup is made of it; the file
    // is read again.
    if (!FileUnchanged()) return Changed();
    if (!Backup()) {
      Reposition(entry_, pattern_);
      return SaveOutcome::kKept;
    }
    if (!CheckName()) return GiveUp();
    if (!PlaceAux()) return GiveUp();
    if (!ScanOldFile()) return Changed();
    if (!WriteNewEntryText()) return GiveUp();
    OpenAux();
    if (!CopyAround()) return DropAux();
    if (!CloseAux()) return DropAux();
    At(RebuildPoint::kAuxWritten);
    if (!ReadBackCheck()) return refusedForChange_ ? Changed() : GiveUp();
    const SaveOutcome replaced = Replace();
    if (replaced == SaveOutcome::kEndProgram) return replaced;
    if (replaced != SaveOutcome::kSaved) return GiveUp();
    ReadAgain();
    return SaveOutcome::kSaved;
  }

 private:
  bool Writes() const { return mode_ != RewriteMode::kDelete; }
  bool AtEndOfFile() const { return startLine_ == kAtEndOfFile; }

  // The file on disk is still the one that was read.
  bool FileUnchanged() const { return !FileChangedSince(read_); }

  // The backup before the file's first change in the run; false when it
  // failed and the user chose "Abort".
  bool Backup() {
    if (BibFiles.backupDone) return true;
    bool failed = false;
    MakeBackup(failed);
    return !failed ||
           !reporter_.AskTwo(" Backup failed - possible full disk. ", "", "Abort", "Continue");
  }

  // The checks of a new label, while the file is as it was read; false when
  // the user gave the save up there (the label comes back empty).
  bool CheckName() {
    if (!Params.checkDuplicate || !Writes() || entry_.label == oldName_) return true;
    const std::string label = entry_.label;
    reporter_.CheckName(entry_.label, oldName_, pattern_);
    if (!entry_.label.empty()) return true;
    entry_.label = label;
    return false;
  }

  // An aux place with room for the whole file (chosen again when the old
  // one has too little).
  bool PlaceAux() {
    const int64_t size = FileSize(bib_);
    if (FreeSpace(AuxFileName) >= size + Params.freeDiskMargin) return true;
    ChooseAuxFile(AuxFileName, AuxSpaceNeeded(size), XmsAllowed, EmsAllowed, false, reporter_);
    return !AuxFileName.empty();
  }

  // The entries of the file as it is now: the one the change is about (at
  // the start line, where it was read), and the ones before and after it.
  bool ScanOldFile() {
    bool crlfKnown = false;
    EntryScan scan([this](const EntrySpan& span) {
      const bool target = !found_ && !AtEndOfFile() && span.headerLine == startLine_ &&
                          span.headerAt == entry_.headerAt &&
                          IsTheEntry(span.key, mode_, entry_, oldName_);
      if (target) {
        found_ = true;
        target_ = span;
      } else {
        (found_ ? after_ : before_).Add(span);
      }
    });
    const bool read = ForEachLine(bib_, [&](std::string_view line) {
      if (!crlfKnown) {
        crlfKnown = true;
        lineEnd_ = line.size() >= 2 && line.substr(line.size() - 2) == "\r\n" ? "\r\n" : "\n";
      }
      lastLine_.assign(line);
      scan.Line(line);
    });
    scan.End();
    oldSize_ = scan.Bytes();
    if (!read || !FileUnchanged() || (!AtEndOfFile() && !found_)) return false;
    Cut();
    return true;
  }

  // Where the bytes of the old file are cut, and what goes between.
  void Cut() {
    if (AtEndOfFile()) {
      cutStart_ = cutEnd_ = oldSize_;
      const bool open = !lastLine_.empty() && lastLine_.back() != '\n';
      if (open) inserted_ = lineEnd_;
      return;
    }
    const bool bom = target_.lineStart == 0 && target_.before.compare(0, 3, kByteOrderMark) == 0;
    const int64_t lineFront = target_.lineStart + (bom ? 3 : 0);
    const bool blankBefore = AllBlank(std::string_view(target_.before).substr(bom ? 3 : 0));
    const bool blankAfter = AllBlank(target_.after);
    switch (mode_) {
      case RewriteMode::kDelete:
        cutStart_ = blankBefore ? lineFront : target_.start;
        cutEnd_ = blankBefore && blankAfter ? target_.next : target_.end;
        break;
      case RewriteMode::kReplace:
        cutStart_ = target_.start;
        cutEnd_ = target_.end;
        break;
      case RewriteMode::kInsert:
        cutStart_ = cutEnd_ = blankBefore ? lineFront : target_.start;
        break;
    }
  }

  // The entry as the writer lays it out, with the file's line ends: for a
  // replace ending with its closing delimiter (what stood behind the old
  // one follows it), else with a line end.
  bool WriteNewEntryText() {
    if (!Writes()) return true;
    StringSink sink(lineEnd_);
    int32_t chars = 0;
    WriteEntry(sink, entry_, FieldSelection::All(), kWriteBibTeX, chars, reporter_);
    std::string text = std::move(sink.text);
    text.resize(text.size() - lineEnd_.size());
    newEntryHash_.Add(text);
    newEntryStart_ = cutStart_ + static_cast<int64_t>(inserted_.size());
    inserted_ += text;
    if (mode_ != RewriteMode::kReplace) inserted_ += lineEnd_;
    return true;
  }

  // The aux text, empty and open for writing.
  void OpenAux() {
    aux_ = MakeStream(AuxFileName, 2048, "origaux.mem");
    aux_->Rewrite();
    out_ = std::make_unique<AuxWriter>(*aux_);
  }

  // The old file's bytes up to the first cut, what goes between, and its
  // bytes from the second cut on; the old file must be the one scanned.
  bool CopyAround() {
    CurrentBibFile.Close();
    host::File in;
    error_ = kChangedText;
    if (in.OpenForReading(bib_) != 0) return false;
    std::vector<char> chunk(kBlockSize);
    ByteHash before, after;
    auto copy = [&](int64_t from, int64_t to, ByteHash& hash) {
      while (from < to) {
        size_t got = 0;
        const size_t want = static_cast<size_t>(std::min<int64_t>(to - from, kBlockSize));
        if (in.ReadAt(from, chunk.data(), want, &got) != 0 || got == 0) return false;
        const std::string_view bytes(chunk.data(), got);
        hash.Add(bytes);
        out_->Bytes(bytes);
        from += static_cast<int64_t>(got);
      }
      return true;
    };
    if (!copy(0, cutStart_, before)) return false;
    ByteHash between;
    between.Add(inserted_);
    out_->Bytes(inserted_);
    if (!copy(cutEnd_, oldSize_, after)) return false;
    in.Close();
    if (!FileUnchanged()) return false;
    error_.clear();
    const int64_t betweenAndAfter = static_cast<int64_t>(inserted_.size()) + oldSize_ - cutEnd_;
    expectedHash_ = ByteHash::Join(before.value, ByteHash::Join(between.value, after.value,
                                                                oldSize_ - cutEnd_),
                                   betweenAndAfter);
    return true;
  }

  // The aux text written out and closed.
  bool CloseAux() {
    if (out_->Finish() && aux_->Close() == 0 && aux_->StatusOk()) return true;
    error_ = WriteErrorText(*aux_);
    return false;
  }

  // The entries the new file must hold, in order: the old ones with the one
  // change made, every unchanged one with its own bytes.
  EntrySequence Expected() const {
    EntrySequence expected = before_;
    if (Writes()) expected.Add(KeyOf(entry_), newEntryHash_.value);
    if (mode_ == RewriteMode::kInsert && found_) expected.Add(target_);
    expected.Append(after_);
    return expected;
  }

  // The aux file read back must be the old file with exactly the one change
  // (its bytes, and the entries its reading sees), and the old file must
  // still be the one that was read.
  bool ReadBackCheck() {
    EntrySequence found;
    ByteHash bytes;
    EntryScan scan([&](const EntrySpan& span) {
      found.Add(span);
      const bool place = Writes() ? span.start == newEntryStart_ : span.start >= cutStart_;
      if (!readAgain_.found && place) readAgain_ = {true, span.headerLine, span.headerAt, span.lineStart};
    });
    auto line = [&](std::string_view text) {
      bytes.Add(text);
      scan.Line(text);
    };
    const bool read = IsMemoryName(AuxFileName) ? ForEachLine(aux_->Base(), line)
                                                : ForEachLine(AuxFileName, line);
    scan.End();
    const bool same = read && scan.Bytes() == oldSize_ - (cutEnd_ - cutStart_) +
                                                  static_cast<int64_t>(inserted_.size()) &&
                      bytes.value == expectedHash_ && found == Expected() &&
                      (!Writes() || readAgain_.found);
    if (!same) {
      DisposeStreamAndErase(aux_, AuxFileName);
      reporter_.Error(kRefusedText);
      return false;
    }
    if (!FileUnchanged()) {
      DisposeStreamAndErase(aux_, AuxFileName);
      refusedForChange_ = true;
      return false;
    }
    return true;
  }

  // The aux file takes the old file's place: by one rename where it lies on
  // the same file system, else its contents written over the old file.
  // After "Abort" to a failure the program is to end, keeping the file
  // that holds the latest contents.
  SaveOutcome Replace() {
    At(RebuildPoint::kBeforeReplace);
    std::string real;
    if (ResolveLinks(bib_, &real) != 0) real = bib_;
    const bool byRename = !IsMemoryName(AuxFileName) && SameFileSystem(AuxFileName, real) &&
                          host::MayWrite(DirectoryOf(real));
    ReplaceResult result;
    if (!host::MayWrite(DirectoryOf(real)) && SameFile(real, BackupName(bib_))) {
      // Rewritten in place, the file would take its backup (a second name
      // of it) along.
      result.error = EACCES;
    } else if (byRename) {
      aux_.reset();
      result = ReplaceByRename(AuxFileName, bib_);
    } else {
      result = ReplaceFileContent(*aux_, bib_);
    }
    if (result.ok()) {
      if (aux_) DisposeStreamAndErase(aux_, AuxFileName);
      return SaveOutcome::kSaved;
    }
    const bool abort =
        reporter_.AskTwo(" Error in renaming BIB or AUX file. ", "", "Abort", "Continue");
    if (abort || result.targetChanged) {
      const std::string holder = KeepLatestContents(aux_);
      if (holder.empty())
        reporter_.Error(" The latest BIB contents could not be kept anywhere! ");
      else
        reporter_.Message(" Latest BIB contents may be found in file " + holder + ". ");
      if (abort) {
        reporter_.EndNameCheck();
        return SaveOutcome::kEndProgram;
      }
      // The bibliography file was left part written: the file that holds
      // the latest contents must outlive the run, so editing stays off.
      AuxFileName.clear();
      return SaveOutcome::kKept;
    }
    DisposeStreamAndErase(aux_, AuxFileName);
    return SaveOutcome::kKept;
  }

  // The new file read from the entry at the change: the one written, or
  // the one after the deleted one.
  void ReadAgain() {
    if (pattern_.on && !MatchPattern(entry_, pattern_)) pattern_.on = false;
    reporter_.EndNameCheck();
    int32_t number = rememberedEntry_, match = rememberedMatch_;
    if (AtEndOfFile()) {
      number = static_cast<int32_t>(before_.Count()) + 1;
      match = pattern_.on ? 1 : number;
    }
    if (!readAgain_.found) {
      Rewind(entry_);
      return;
    }
    ReadAgainAt(entry_, pattern_, readAgain_.line, readAgain_.lineStart, readAgain_.headerAt,
                number, match);
  }

  // Not saved: the name check ends, the reason (if any) is shown, and the
  // reading goes back to the entry.
  SaveOutcome GiveUp() {
    reporter_.EndNameCheck();
    if (!error_.empty()) {
      if (error_ == kChangedText) return Changed();
      reporter_.Error(error_);
    }
    Reposition(entry_, pattern_);
    return SaveOutcome::kKept;
  }
  // Not saved once the aux file was begun: it goes first.
  SaveOutcome DropAux() {
    CurrentBibFile.Close();
    DisposeStreamAndErase(aux_, AuxFileName);
    return GiveUp();
  }

  // Another program changed the file: nothing is saved, and the file is
  // read again, at the entry of the same key where it still exists, else
  // at the same number.
  SaveOutcome Changed() {
    reporter_.EndNameCheck();
    reporter_.Error(kChangedText);
    // A file that is gone cannot be read again: the reading stays as it was.
    if (!IsReadable(bib_)) return SaveOutcome::kKept;
    Rewind(entry_);
    bool ok = true;
    if (!AtEndOfFile()) GotoEntry(entry_, 0, true, "<" + oldKey_.label + ">", pattern_, ok);
    if (AtEndOfFile() || !ok || entry_.matchNumber == 0) {
      Rewind(entry_);
      ok = true;
      GotoEntry(entry_, std::max(rememberedMatch_, 1), true, "", pattern_, ok);
      if (!ok || entry_.matchNumber != std::max(rememberedMatch_, 1)) Rewind(entry_);
    }
    return SaveOutcome::kReadAgain;
  }

  const int32_t startLine_;
  Entry& entry_;
  const RewriteMode mode_;
  Pattern& pattern_;
  const std::string& oldName_;
  StoreReporter& reporter_;
  const host::FileStatus read_;
  const std::string bib_;
  const EntryKey oldKey_;
  const int32_t rememberedEntry_, rememberedMatch_;

  std::string error_;  // what GiveUp shows
  bool refusedForChange_ = false;
  // The old file.
  std::string lineEnd_ = "\n";  // its convention (its first line's)
  std::string lastLine_;        // its last line, with its end
  int64_t oldSize_ = 0;
  bool found_ = false;          // the entry at the start line ...
  EntrySpan target_;            // ... as the scan found it
  EntrySequence before_, after_;
  // The change.
  int64_t cutStart_ = 0, cutEnd_ = 0;
  std::string inserted_;        // what goes between the cuts
  ByteHash newEntryHash_;       // of the written entry's bytes
  int64_t newEntryStart_ = 0;   // its "@" in the new file
  uint64_t expectedHash_ = 0;   // of the whole new file
  std::unique_ptr<TextStream> aux_;
  std::unique_ptr<AuxWriter> out_;
  HeaderPlace readAgain_;       // where the new file is read again
};

}  // namespace

void SetRebuildHook(RebuildHook hook) { Hook = hook; }

void DisposeStreamAndErase(std::unique_ptr<TextStream>& stream, const std::string& name) {
  stream.reset();
  if (!name.empty()) EraseFile(name);
}

bool FileChangedSince(const host::FileStatus& read) {
  host::FileStatus now;
  return host::Stat(BibFiles.currentName, &now) != 0 || !SameStatus(now, read);
}

SaveOutcome RewriteEntry(int32_t startLine, Entry& entry, RewriteMode mode, Pattern& pattern,
                         const std::string& oldName, StoreReporter& reporter) {
  return Rebuild(startLine, entry, mode, pattern, oldName, reporter).Run();
}

}  // namespace kiplex
