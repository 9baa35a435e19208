#include "store/rebuild.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>

#include "bib/line_text.h"
#include "config/parameters.h"
#include "files/filenames.h"
#include "files/io_error.h"
#include "host/raw_file.h"
#include "host/temporary_files.h"
#include "store/aux_file.h"
#include "store/backup.h"
#include "store/bib_reader.h"
#include "store/entry_extent.h"
#include "store/insertion.h"
#include "store/line_ends.h"
#include "store/navigation.h"
#include "store/parser.h"
#include "store/safe_replace.h"
#include "store/scanner.h"
#include "store/splice.h"
#include "store/store.h"
#include "store/stream_hash.h"
#include "store/sync_place.h"
#include "store/undo.h"
#include "store/writer.h"

namespace kiplex {

namespace {

// The entry's key in quotes behind `before`, or nothing when the key is not
// known (an entry to be added that did not get so far).
std::string Quoted(const char* before, const std::string& key) {
  return key.empty() ? "" : before + ("\"" + key + "\"");
}

}  // namespace

std::string FileChangedText(const std::string& key) {
  return " The file was changed by another program - nothing saved; the entry stays "
         "in the clipboard" +
         Quoted(": ", key) + ". ";
}
std::string FileReadAgainText(const std::string& key) {
  return " The file was changed by another program - nothing saved; the entry is now"
         " in the clipboard" +
         Quoted(": ", key) + "; the file has been read again. ";
}
std::string ReadBackRefusedText(const std::string& key) {
  return " The rebuilt file did not read back as it should, so the save was refused:"
         " the file is left as it was and the entry" +
         Quoted(" ", key) + " is kept in the clipboard. ";
}
std::string BackupRefusedText(const std::string& key) {
  return " Without a backup nothing was saved: the file is left as it was and the   "
         "entry" +
         Quoted(" ", key) + " is in the clipboard. ";
}

std::string KeptLinksText(const std::string& file) {
  return " " + file +
         " has more than one name (hard links): it is saved in place, so that"
         " every name keeps it. ";
}

namespace {

constexpr size_t kBlockSize = 1 << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

RebuildHook Hook = nullptr;

void At(RebuildPoint point) {
  if (Hook) Hook(point);
}

bool AllBlank(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

// A stretch of the aux text: its length and the hash of its bytes.
struct Part {
  int64_t size = 0;
  uint64_t hash = 0;
  bool operator==(const Part& other) const { return size == other.size && hash == other.hash; }
};

Part PartOf(const StreamHash& hash) { return {static_cast<int64_t>(hash.Length()), hash.Value()}; }

// Bytes into the aux text in large blocks, in parts whose hashes the
// read-back check compares.
class AuxWriter {
 public:
  explicit AuxWriter(TextStream& out) : out_(&out) {}
  // The bytes go on into `out` (which holds all written so far).
  void MoveTo(TextStream& out) { out_ = &out; }
  void Bytes(std::string_view bytes) {
    if (bytes.empty()) return;
    part_.Add(bytes);
    size_ += static_cast<int64_t>(bytes.size());
    if (bytes.size() >= kBlockSize / 2) {
      // Large pieces go out as they are, without a copy.
      Flush();
      Write(bytes);
      return;
    }
    block_.append(bytes);
    if (block_.size() >= kBlockSize) Flush();
  }
  int64_t Size() const { return size_; }
  // The bytes written since the last part ended make a part.
  Part EndPart() {
    const Part part = PartOf(part_);
    part_ = StreamHash();
    return part;
  }
  bool Finish() {
    Flush();
    return out_->StatusOk();
  }

 private:
  void Flush() {
    if (block_.empty()) return;
    Write(block_);
    block_.clear();
  }
  void Write(std::string_view bytes) {
    out_->WriteText(bytes);
    At(RebuildPoint::kAuxBlockWritten);
  }

  TextStream* out_;
  std::string block_;
  int64_t size_ = 0;
  StreamHash part_;
};

// The bytes of `file` from `from` to `to` in blocks to `take`; false when
// they cannot all be read.
template <class Take>
bool ReadRange(Stream& file, int64_t from, int64_t to, Take&& take) {
  std::vector<char> block(static_cast<size_t>(std::min<int64_t>(to - from, kBlockSize)));
  file.Seek(from);
  for (int64_t at = from; at < to;) {
    const size_t count = static_cast<size_t>(std::min<int64_t>(to - at, kBlockSize));
    file.Read(block.data(), count);
    if (file.Status() != kStreamOk) return false;
    take(at, std::string_view(block.data(), count));
    at += static_cast<int64_t>(count);
  }
  return true;
}

// The key found at the start line is that of the entry the change is about.
bool IsTheEntry(const EntryKey& key, RewriteMode mode, const Entry& entry,
                const std::string& oldName) {
  if (mode == RewriteMode::kReplace) return oldName.empty() || key.label == oldName;
  if (mode == RewriteMode::kDelete) return key.label == entry.label && key.type == entry.type;
  return true;
}

// Brings the reading of the file back to the entry numbers of `entry`
// without changing what `entry` holds.
void Reposition(Store& store, const Entry& entry, Pattern& pattern) {
  Entry work;
  Rewind(store, work);
  RestorePosition(store, work, pattern, entry.matchNumber, entry.entryNumber);
}

// Where a header was found, for reading the new file again there.
struct HeaderPlace {
  bool found = false;
  int32_t line = 0;
  int32_t headerAt = 0;
  int64_t lineStart = 0;
};

// Reads the entry whose header is at `place` of the new file, or the first
// one after it; its counters continue from one below `entryNumber` and
// `matchNumber`. No entry is current when none follows.
void ReadAgainAt(Store& store, Entry& entry, Pattern& pattern, const HeaderPlace& place,
                 int32_t entryNumber, int32_t matchNumber) {
  Rewind(store, entry);
  if (!place.found) return;
  store.reader.ReturnTo({place.lineStart, place.line - 1});
  store.index.Distrust();
  std::string_view raw;
  if (store.reader.NextLine(raw)) {
    const size_t at = MarkAt(raw, place.headerAt);
    if (at != std::string_view::npos) store.remainder.assign(raw.substr(at));
  }
  const int32_t below = std::max(entryNumber - 1, 0);
  entry.entryNumber = below;
  entry.matchNumber = pattern.on ? std::max(matchNumber - 1, 0) : below;
  bool ok = true;
  std::string header;
  AdvanceToMatch(store, ok, header, pattern, entry);
  if (!ok || entry.entryNumber <= below) {
    Rewind(store, entry);
    return;
  }
  if (!pattern.on) ParseEntry(store, entry, header, true);
}

std::string WriteErrorText(const Store& store, TextStream& aux, const std::string& key) {
  const std::string kept = "; the entry" + Quoted(" ", key) + " is in the clipboard. ";
  if (IsMemoryAux(store.auxFileName))
    return " Not enough room in " + store.auxFileName + " for the aux file - nothing saved" + kept;
  std::string why = "write error";
  const int64_t info = aux.Base().ErrorInfo();
  if (info > 0 && info < 4096) why = ErrorText(static_cast<int>(info));
  return " Error writing aux file " + store.auxFileName + " (" + why + ") - nothing saved" + kept;
}

// The name of a file that holds the latest contents, for the user to take
// them from and for the next start to offer back: the recovery file a
// failed save in place left, else the aux file put under the recovery name
// in its place, else its contents written to a recovery file in the first
// place that takes one; "" when none could be written.
std::string KeepLatestContents(const Store& store, std::unique_ptr<TextStream>& aux,
                               const ReplaceResult& result) {
  if (!result.recoveryFile.empty()) return result.recoveryFile;
  const std::string& bib = store.files.currentName;
  if (!IsMemoryAux(store.auxFileName)) {
    const std::string name = RecoveryName(DirectoryOf(store.auxFileName), bib);
    if (aux && aux->Base().Unnamed()) {
      if (aux->Base().LinkAs(name) == 0) {
        aux.reset();
        return name;
      }
    } else {
      // The aux file has its own name already.
      aux.reset();
      host::ForgetTemporary(store.auxFileName);
      if (host::Rename(store.auxFileName, name) == 0) return name;
      return FileExists(store.auxFileName) ? store.auxFileName : "";
    }
  }
  if (!aux) return "";
  for (const std::string& place : RecoveryPlaces(store, bib)) {
    const std::string name = RecoveryName(place, bib);
    const int64_t size = aux->GetSize();
    Replacement copy;
    if (!copy.Begin(name, "").ok()) continue;
    copy.SetModeIfNew(0600);
    std::vector<char> block(kBlockSize);
    aux->Seek(0);
    bool written = aux->StatusOk();
    for (int64_t done = 0; written && done < size;) {
      const size_t count = static_cast<size_t>(std::min<int64_t>(size - done, kBlockSize));
      aux->Read(block.data(), count);
      written = aux->StatusOk() && copy.Write(done, block.data(), count) == 0;
      done += static_cast<int64_t>(count);
    }
    if (written && copy.Commit().ok()) return name;
  }
  return "";
}

// The whole content of `from` written into `to`, in blocks.
bool CopyContent(TextStream& from, TextStream& to) {
  const int64_t size = from.GetSize();
  std::vector<char> block(kBlockSize);
  from.Seek(0);
  for (int64_t done = 0; done < size;) {
    const size_t count = static_cast<size_t>(std::min<int64_t>(size - done, kBlockSize));
    from.Read(block.data(), count);
    to.Write(block.data(), count);
    if (!from.StatusOk() || !to.StatusOk()) return false;
    done += static_cast<int64_t>(count);
  }
  to.Flush();
  return to.StatusOk();
}

// The memory labels of the aux stream: a rebuild's, and those an insertion
// switches between each time its aux file moves.
constexpr const char* kRebuildLabel = "origaux.mem";
constexpr const char* kInsertLabel = "memname!.111";
constexpr const char* kMovedInsertLabel = "memname!.222";

// One rebuild of the current file, in the order its steps run. A step
// that fails has reported why (or left the reason in `error_` for GiveUp
// and DropAux); nothing is replaced unless every step before it held.
//
// The new file is the old one with the bytes between two cut points put
// in place of the ones there: the entries written (replace, insert), or
// nothing (delete). The cut points follow the entry's own bytes, from its
// "@" to its closing delimiter; an entry that stood on lines of its own
// takes those lines with it when it goes, and new ones go in front of the
// current entry on lines of their own. An insertion runs the steps up to
// the first cut (Begin), writes its entries one by one, moving the aux
// file between them when asked, and then the steps from the second cut on
// (End).
class Rebuild {
 public:
  Rebuild(Store& store, int32_t startLine, Entry& entry, RewriteMode mode, Pattern& pattern,
          const std::string& oldName, StoreReporter& reporter)
      : store_(store),
        startLine_(startLine),
        entry_(entry),
        mode_(mode),
        pattern_(pattern),
        oldName_(oldName),
        reporter_(reporter),
        read_(store_.reader.OpenedStatus()),
        bib_(store_.files.currentName),
        oldKey_(mode == RewriteMode::kReplace && !oldName.empty() ? EntryKey{entry.type, oldName}
                                                                  : KeyOf(entry)),
        rememberedEntry_(entry.entryNumber),
        rememberedMatch_(entry.matchNumber) {}

  SaveOutcome Run() {
    try {
      if (!Begin()) return outcome_;
      if (Writes()) WriteNewEntry(entry_);
      const SaveOutcome outcome = End();
      if (outcome == SaveOutcome::kSaved) ReadAgain();
      return outcome;
    } catch (const RuntimeErrorExit& error) {
      return ReadFailed(error);
    }
  }

  // A read of the file failed on the way: before the replace nothing is
  // saved, after it the file is saved but cannot be read again there. The
  // program goes on, reading the file from where it can.
  SaveOutcome ReadFailed(const RuntimeErrorExit& error) {
    Drop();
    reporter_.EndNameCheck();
    if (saved_)
      reporter_.Error(" " + bib_ + " was saved, but could not be read again (" + error.text +
                      "). ");
    else reporter_.Error(" Error reading " + bib_ + " (" + error.text + ") - nothing saved. ");
    try {
      if (saved_) Rewind(store_, entry_);
      else Reposition(store_, entry_, pattern_);
    } catch (const RuntimeErrorExit&) {
      store_.reader.Close();
    }
    return saved_ ? SaveOutcome::kSaved : SaveOutcome::kKept;
  }

  // An insertion: in front of the entry at the start line, or behind it
  // (`behind`), and past the file's end behind its last line; the
  // aux stream takes the insertion's memory label; after "Abort" to a
  // failed replace the file with the latest contents is named in the
  // insertion's words; a file changed by another program is not read again.
  void AsInsertion(bool behind) {
    anyLine_ = true;
    behind_ = behind;
    label_ = kInsertLabel;
    latestText_ = " Latest BIB contents can be found in file ";
  }

  // The steps up to where the new entries go; false when the change ends
  // there with the file as it was (the outcome says how).
  bool Begin() {
    // Changed or gone since it was read: no backup is made of it.
    if (!FileUnchanged()) {
      outcome_ = Changed();
      return false;
    }
    if (!Backup()) {
      Reposition(store_, entry_, pattern_);
      return false;
    }
    if (!CheckName() || !PlaceAux() || !OpenAux()) {
      outcome_ = GiveUp();
      return false;
    }
    if (!CopyToCut()) {
      outcome_ = Changed();
      return false;
    }
    if (!TakeHeldBytes()) {
      outcome_ = DropAux();
      return false;
    }
    out_->Bytes(inserted_);
    inserted_.clear();
    return true;
  }

  // The entry written at the cut, on lines of its own; the number of
  // characters it took. A replace's entry ends with its closing delimiter,
  // and what stood behind the old one follows it. With `keeplayout = yes`
  // an entry with bytes of its own keeps them, its changes spliced in (an
  // entry replaced in its place into the bytes it has there); the writer
  // writes any other. With `given`, the entry is written as that text
  // stands.
  int32_t WriteNewEntry(const Entry& entry, const std::string_view* given = nullptr) {
    int32_t chars = 0;
    std::string text;
    std::vector<ByteEdit> edits;
    Entry rebased;
    const bool inPlace = mode_ == RewriteMode::kReplace && !oldEntry_.empty() &&
                         (entry.source == oldEntry_ || RebaseEntry(entry, oldEntry_, rebased));
    const Entry& own = inPlace && entry.source != oldEntry_ ? rebased : entry;
    bool spliced = false;
    if (given) {
      StringSink sink(lineEnd_);
      WriteLines(sink, *given);
      text = std::move(sink.text);
      text.resize(text.size() - lineEnd_.size());
      spliced = true;
    } else if (Params.keepLayout) {
      if (SpliceEntry(own, lineEnd_, reporter_, text, edits)) {
        spliced = true;
        if (inPlace) {
          spliced_ = true;
          splice_ = std::move(edits);
          splicedSize_ = static_cast<int64_t>(text.size());
        }
      } else {
        spliced = &own != &entry && SpliceEntry(entry, lineEnd_, reporter_, text, edits);
      }
    }
    if (spliced) {
      chars = static_cast<int32_t>(text.size() + std::count(text.begin(), text.end(), '\n'));
    } else {
      StringSink sink(lineEnd_);
      WriteEntry(store_.writeBuffers, sink, entry, FieldSelection::All(), kWriteBibTeX, chars,
                 reporter_);
      text = std::move(sink.text);
      text.resize(text.size() - lineEnd_.size());
    }
    written_.Add(entry, text);
    savedKey_ = entry.label;
    newEntryStarts_.push_back(out_->Size());
    if (mode_ != RewriteMode::kReplace) text += lineEnd_;
    out_->Bytes(text);
    return chars;
  }

  // The steps from the second cut to the replace.
  SaveOutcome End() {
    if (!CopyRest()) return DropAux();
    if (!CloseAux()) return DropAux();
    At(RebuildPoint::kAuxWritten);
    if (!ReadBackCheck()) return refusedForChange_ ? Changed() : GiveUp();
    // What the change takes out, kept for Undo while the old file is there.
    store_.undo.Expect(bib_, cutStart_, cutEnd_, between_.size);
    const SaveOutcome replaced = Replace();
    if (replaced == SaveOutcome::kEndProgram) return replaced;
    if (replaced != SaveOutcome::kSaved) return GiveUp();
    saved_ = true;
    // The index is of the old file: it is built again as the new one is read.
    store_.index.Drop();
    return SaveOutcome::kSaved;
  }

  // The aux file moved to a place with `needed` free bytes, with all that
  // is written in it; when the choice is the same place again (a fixed
  // AuxName1) the writing goes on there. False when there is no place: the
  // aux file is dropped and the file stays as it was.
  bool MoveAux(int64_t needed) {
    const std::string old = store_.auxFileName;
    if (!CloseAux()) {
      DropAux();
      return false;
    }
    aux_->Seek(0);
    ChooseAuxFile(store_, store_.auxFileName, needed, true, reporter_);
    if (store_.auxFileName.empty()) {
      store_.reader.Close();
      DisposeStreamAndErase(aux_, old);
      GiveUp();
      return false;
    }
    if (store_.auxFileName != old) {
      label_ = label_ == kInsertLabel ? kMovedInsertLabel : kInsertLabel;
      std::unique_ptr<TextStream> moved = MakeAux(store_.auxFileName);
      const bool copied = moved && CopyContent(*aux_, *moved);
      if (moved && !copied) error_ = WriteErrorText(store_, *moved, SavedKey());
      DisposeStreamAndErase(aux_, old);
      aux_ = std::move(moved);
      if (!copied) {
        DropAux();
        return false;
      }
      out_->MoveTo(*aux_);
    }
    aux_->Append();
    return true;
  }

  // Where the entry written last begins in the new file.
  int32_t NewHeaderLine() const { return readAgain_.line; }

  // Nothing more is written: the aux file (if begun) is dropped.
  void Drop() {
    old_.Close();
    if (!aux_) return;
    store_.reader.Close();
    DisposeStreamAndErase(aux_, store_.auxFileName);
  }

 private:
  bool Writes() const { return mode_ != RewriteMode::kDelete; }
  // The key of the entry the save is about: the one written last, else the
  // one saved or deleted (none for Add's place, before an entry is written).
  const std::string& SavedKey() const { return savedKey_.empty() ? entry_.label : savedKey_; }
  bool AtEndOfFile() const { return startLine_ == kAtEndOfFile; }

  // The file on disk is still the one that was read.
  bool FileUnchanged() const { return !FileChangedSince(store_, read_); }

  // The backup before the file's first change in the run; false when it
  // failed and the user chose "Abort".
  bool Backup() {
    if (store_.files.backupDone) return true;
    keepOldAs_ = BackupWithTheSave(store_);
    if (!keepOldAs_.empty()) return true;
    std::string cause;
    return MakeBackup(store_, &cause) || SaveWithoutBackup(cause, SavedKey(), reporter_);
  }

  // The checks of a new label, while the file is as it was read; false when
  // the user gave the save up there (the label comes back empty), which
  // GiveUp then tells.
  bool CheckName() {
    if (!Params.checkDuplicate || !Writes() || entry_.label == oldName_) return true;
    const std::string label = entry_.label;
    reporter_.CheckName(store_, entry_.label, oldName_, pattern_);
    if (!entry_.label.empty()) return true;
    entry_.label = label;
    error_ = " The name was given up, so nothing was saved: the entry \"" + label +
             "\" stays in the clipboard. ";
    return false;
  }

  // An aux place with room for the whole file (chosen again when the old
  // one has too little).
  bool PlaceAux() {
    const int64_t size = FileSize(bib_);
    if (FreeSpace(store_.auxFileName) >= size + Params.freeDiskMargin) return true;
    ChooseAuxFile(store_, store_.auxFileName, AuxSpaceNeeded(size), false, reporter_);
    return !store_.auxFileName.empty();
  }

  // The old file read once, from its start, as it is copied into the aux
  // text: the lines in front of the start line go into it as they stand;
  // from the start line on they are scanned and held until the cut is
  // known, when the entry the change is about (at the start line, where it
  // was read) has ended or no entry can begin there any more. False when
  // the file cannot be read, is not the one that was read, or holds no such
  // entry: the aux text is dropped again.
  bool CopyToCut() {
    if (old_.Open(bib_) != 0) {
      DisposeStreamAndErase(aux_, store_.auxFileName);
      return false;
    }
    PassHead();
    if (!ScanFromSyncPlace()) {
      old_.Close();
      DisposeStreamAndErase(aux_, store_.auxFileName);
      return false;
    }
    while (!CutKnown() && ReadOldLine()) {
    }
    if (!FileUnchanged() || (!AtEndOfFile() && !found_ && !(anyLine_ && startLine_ > lines_))) {
      old_.Close();
      DisposeStreamAndErase(aux_, store_.auxFileName);
      return false;
    }
    Cut();
    return true;
  }

  // The lines in front of the start line into the aux text at block speed.
  void PassHead() {
    if (AtEndOfFile() || startLine_ <= 1) return;
    lines_ = old_.PassLines(startLine_ - 1, [this](std::string_view bytes) {
      if (bytes.empty()) return;
      out_->Bytes(bytes);
      lastLineEnded_ = bytes.back() == '\n' || bytes.back() == '\r';
    });
    if (lines_ > 0) lineEnd_ = std::string(old_.LineEnd());
    heldFrom_ = old_.Here().offset;
  }

  // The scan of the old file begins at the last place in front of the
  // start line where it can begin afresh: the start line itself when it
  // begins an entry whose header stays in the new file, else the last line
  // before it that begins one, or the file's start. The lines from there
  // to the start line, in the aux text already, are read again for it.
  // False when they cannot be.
  bool ScanFromSyncPlace() {
    const int64_t here = old_.Here().offset;
    if (lines_ == 0) return true;  // the file's start
    if (StartLineIsSyncPlace()) sync_ = SyncPlace{here, lines_ + 1};
    else sync_ = SyncPlaceBefore(bib_, here, lines_ + 1);
    return ScanFileFrom(bib_, sync_, here, scan_);
  }

  // The start line begins an entry, and its header (up to the opening
  // delimiter) stays in the new file as it is, or gives way to the header
  // of an entry written in its place.
  bool StartLineIsSyncPlace() {
    std::string_view line;
    if (!old_.NextLine(line)) return false;
    const bool begins = BeginsEntry(line, lines_ + 1, [&] { return old_.NextNonBlank(&line); });
    old_.UnreadLine();
    if (WholeFileScans() || !begins) return false;
    if (mode_ != RewriteMode::kDelete) return true;
    // A delete takes the line from its start when the entry begins it.
    const size_t at = MarkAt(line, entry_.headerAt);
    return at != std::string_view::npos && FindAny(line, "{(") < at;
  }

  // The cut can be placed: the entry at the start line has been found, or
  // the start line has been read and no entry begun on it is still open.
  bool CutKnown() const {
    if (found_) return true;
    return !AtEndOfFile() && lines_ >= startLine_ && !scan_.Pending(startLine_);
  }

  // The next line of the old file scanned and its bytes taken: into the aux
  // text in front of the cut or behind it, or held while the cut is not yet
  // known. False at the file's end, where the scan ends.
  bool ReadOldLine() {
    std::string_view raw;
    if (!old_.NextLine(raw)) {
      EndOfOld();
      return false;
    }
    if (cutKnown_ && !WholeFileScans() && scan_.Bytes() > cutEnd_ &&
        BeginsEntry(raw, lines_ + 1, [&] { return old_.NextNonBlank(&raw); })) {
      // From this line on the new file is the old one byte for byte, and
      // its scan sees what this one sees: the rest is copied as it stands.
      old_.UnreadLine();
      EndOfOld();
      return false;
    }
    const std::string_view line = old_.LastLineWithEnd();
    if (lines_ == 0) lineEnd_ = std::string(FirstLineEnd(line));
    const bool ended = !line.empty() && (line.back() == '\n' || line.back() == '\r');
    ++lines_;
    lastLineEnded_ = ended;
    scan_.Line(line);
    if (cutKnown_) {
      out_->Bytes(line);
    } else if (lines_ >= startLine_) {
      held_.append(line);
    } else {
      out_->Bytes(line);
      heldFrom_ += static_cast<int64_t>(line.size());
    }
    return true;
  }

  // The scan of the old file ends where its reading stopped; the bytes
  // left go into the aux text as they stand.
  void EndOfOld() {
    if (!old_.IsOpen()) return;
    scan_.End();
    scanEnd_ = scan_.Bytes();
    old_.PassLines(INT32_MAX, [this](std::string_view bytes) { out_->Bytes(bytes); });
    oldSize_ = old_.Here().offset;
    old_.Close();
  }

  // An entry of the old file as the scan found it: the one the change is
  // about, or one before or after it.
  void Classify(const EntrySpan& span) {
    const bool here = !found_ && !AtEndOfFile() && span.headerLine == startLine_;
    const bool target =
        here && span.headerAt == entry_.headerAt && IsTheEntry(span.key, mode_, entry_, oldName_);
    if (target) {
      found_ = true;
      target_ = span;
    } else if (found_ || (!AtEndOfFile() && span.headerLine > startLine_)) {
      afterSeq_.Add(span);
    } else {
      beforeSeq_.Add(span);
    }
  }

  // The bytes held in front of the cut into the aux text; those behind the
  // second cut stay held for the rest. The file must be the one scanned.
  bool TakeHeldBytes() {
    store_.reader.Close();
    changed_ = true;
    if (!FileUnchanged()) return false;
    const std::string_view held(held_);
    const std::string_view front = held.substr(0, static_cast<size_t>(cutStart_ - heldFrom_));
    out_->Bytes(front);
    head_ = out_->EndPart();
    if (mode_ == RewriteMode::kReplace && found_)
      oldEntry_.assign(held.substr(front.size(), static_cast<size_t>(cutEnd_ - cutStart_)));
    held_.erase(0, static_cast<size_t>(cutEnd_ - heldFrom_));
    cutKnown_ = true;
    changed_ = false;
    return true;
  }

  // Where the bytes of the old file are cut, and what goes in front of the
  // entries written there.
  void Cut() {
    if (AtEndOfFile() || (!found_ && startLine_ > lines_)) {
      // Behind the file's last line.
      cutStart_ = cutEnd_ = oldSize_;
      if (oldSize_ > 0 && !lastLineEnded_) inserted_ = lineEnd_;
      emptyLineBehind_ = !AtEndOfFile();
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
        if (behind_) {
          // Right behind the entry's closing delimiter when another item
          // begins on the rest of its line, which then goes on a line of its
          // own behind the new entries; else behind that line.
          const bool shared = target_.after.find('@') != std::string::npos;
          // The blanks in front of that item stay behind the delimiter.
          const size_t blanks = shared ? target_.after.find_first_not_of(" \t") : 0;
          cutStart_ = cutEnd_ = shared ? target_.end + static_cast<int64_t>(blanks) : target_.next;
          if (shared || target_.lineEnd.empty()) inserted_ = lineEnd_;
          break;
        }
        // Text in front of the entry's "@" stays as a line of its own.
        cutStart_ = cutEnd_ = blankBefore ? lineFront : target_.start;
        if (!blankBefore) inserted_ = lineEnd_;
        break;
    }
  }

  // The aux text, empty and open for writing; false (the reason in
  // `error_`) when it cannot be made.
  bool OpenAux() {
    // Unnamed until it is complete and proved: a save killed on the way
    // leaves nothing behind.
    aux_ = MakeAux(store_.auxFileName);
    if (!aux_) return false;
    aux_->Rewrite();
    out_ = std::make_unique<AuxWriter>(*aux_);
    return true;
  }

  // The aux stream for `name`; none when it cannot be made (the reason in `error_`).
  std::unique_ptr<TextStream> MakeAux(const std::string& name) {
    try {
      return MakeStream(name, 2048, label_, true);
    } catch (const FatalError& failed) {
      error_ = failed.message + "Nothing saved. ";
      return nullptr;
    }
  }

  // What follows the entries written: an empty line where no entry followed
  // their place, then the old file's bytes from the second cut on.
  bool CopyRest() {
    if (emptyLineBehind_) out_->Bytes(lineEnd_);
    between_ = out_->EndPart();
    if (!CopyBehindCut()) return false;
    tail_ = out_->EndPart();
    newSize_ = out_->Size();
    return true;
  }

  // The old file's bytes from the second cut on into the aux text: those
  // held, then the rest of the file as its reading goes on. The file must
  // be the one scanned.
  bool CopyBehindCut() {
    changed_ = true;
    if (!FileUnchanged()) return false;
    out_->Bytes(held_);
    held_.clear();
    while (ReadOldLine()) {
    }
    if (!FileUnchanged()) return false;
    changed_ = false;
    return true;
  }

  // The aux text written out and closed.
  bool CloseAux() {
    if (out_->Finish() && aux_->Close() == 0 && aux_->StatusOk()) return true;
    error_ = WriteErrorText(store_, *aux_, SavedKey());
    return false;
  }

  // The entries the new file must hold in the stretch scanned, in order:
  // the old ones with the change made, every unchanged one with its own
  // bytes.
  EntrySequence Expected() const {
    EntrySequence expected = beforeSeq_;
    if (behind_ && found_) expected.Add(target_);
    expected.Append(written_);
    if (mode_ == RewriteMode::kInsert && !behind_ && found_) expected.Add(target_);
    expected.Append(afterSeq_);
    return expected;
  }

  // The aux file read back must be the old file with exactly the change
  // (its bytes, and the entries its reading sees), and the old file must
  // still be the one that was read. The bytes: the aux text was written
  // as the old file's bytes up to the cut, the bytes written there and the
  // old file's bytes from the second cut on, and it reads back as each of
  // these three parts. The entries: the scan of the new file from the old
  // one's place of a fresh start in front of the change to its first such
  // place behind it finds the entries the old scan found there, with the
  // change made; in front of and behind that stretch the two files read
  // alike.
  bool ReadBackCheck() {
    EntrySequence found;
    size_t next = 0;  // of newEntryStarts_
    EntryScan scan([&](const EntrySpan& span) {
      found.Add(span);
      const HeaderPlace place{true, span.headerLine, span.headerAt, span.lineStart};
      while (next < newEntryStarts_.size() && span.start > newEntryStarts_[next]) ++next;
      if (next < newEntryStarts_.size() && span.start == newEntryStarts_[next]) {
        readAgain_ = place;
        ++next;
      }
      if (!Writes() && !readAgain_.found && span.start >= cutStart_) readAgain_ = place;
    });
    scan.StartAt(sync_.line, sync_.offset);
    const int64_t cutEnd = cutStart_ + between_.size;  // the second cut in the new file
    const int64_t scanEnd = scanEnd_ + (newSize_ - oldSize_);
    StreamHash parts[3];
    std::string splicedBack;  // the spliced entry as read back
    Stream& file = aux_->Base();
    const bool read =
        file.GetSize() == newSize_ &&
        ReadRange(file, 0, newSize_, [&](int64_t at, std::string_view bytes) {
          const int64_t end = at + static_cast<int64_t>(bytes.size());
          const int64_t bounds[4] = {0, cutStart_, cutEnd, newSize_};
          for (int k = 0; k < 3; ++k) {
            const int64_t from = std::max(at, bounds[k]), to = std::min(end, bounds[k + 1]);
            if (from < to) parts[k].Add(bytes.substr(from - at, to - from));
          }
          const int64_t from = std::max(at, sync_.offset), to = std::min(end, scanEnd);
          if (from < to) scan.Feed(bytes.substr(from - at, to - from));
          const int64_t spliceFrom = std::max(at, cutStart_),
                        spliceTo = std::min(end, cutStart_ + splicedSize_);
          if (spliced_ && spliceFrom < spliceTo)
            splicedBack.append(bytes.substr(spliceFrom - at, spliceTo - spliceFrom));
        });
    scan.End();
    if (!Writes() && !readAgain_.found && scanEnd < newSize_)
      readAgain_ = HeaderPlace{true, scan.LastLine() + 1, 0, scanEnd};
    // Every byte of the old file went into the aux text once, where it belongs.
    const bool assembled =
        head_.size == cutStart_ && tail_.size == oldSize_ - cutEnd_ && oldSize_ == read_.size;
    // A spliced entry holds the old one's bytes outside the changes made.
    const bool spliceKept = !spliced_ || SameOutsideEdits(oldEntry_, splicedBack, splice_);
    const bool same = read && assembled && PartOf(parts[0]) == head_ &&
                      PartOf(parts[1]) == between_ && PartOf(parts[2]) == tail_ &&
                      found == Expected() && (!Writes() || readAgain_.found) && spliceKept;
    if (!same) {
      DisposeStreamAndErase(aux_, store_.auxFileName);
      reporter_.Error(ReadBackRefusedText(SavedKey()));
      return false;
    }
    if (!FileUnchanged()) {
      DisposeStreamAndErase(aux_, store_.auxFileName);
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
    // A file with other names (hard links) is rewritten in place, so that
    // every name keeps seeing it.
    host::FileStatus status;
    const int statError = host::Stat(real, &status);
    const bool linked = statError == 0 && status.links > 1;
    const bool byRename = !IsMemoryAux(store_.auxFileName) && !linked &&
                          SameFileSystem(store_.auxFileName, real) &&
                          host::MayWrite(DirectoryOf(real));
    ReplaceResult result;
    // The new file in place of the old one, which is kept as the backup
    // named `keepOldAs` (if any).
    const auto put = [&](const std::string& keepOldAs) {
      if (!aux_) return ReplaceByRename(store_.auxFileName, bib_, keepOldAs);
      return ReplaceFileContent(*aux_, bib_, RecoveryPlace(store_), keepOldAs);
    };
    if (statError != 0) {
      // What the file is now cannot be told: it is not replaced.
      result.error = statError;
    } else {
      // The aux file takes its name only now, and keeps it for the moment
      // before the rename; registered first, so that no moment leaves it
      // unknown to the program's end.
      if (byRename) {
        result.error = host::RegisterTemporary(store_.auxFileName);
        if (result.ok()) {
          result.error = aux_->Base().LinkAs(store_.auxFileName);
          if (!result.ok()) host::ForgetTemporary(store_.auxFileName);
        }
      }
      if (byRename && result.ok()) {
        aux_.reset();
      }
      if (result.ok()) result = put(keepOldAs_);
      if (result.backupFailed) {
        if (!SaveWithoutBackup(ErrorText(result.error), SavedKey(), reporter_)) {
          if (!aux_) host::ForgetTemporary(store_.auxFileName);
          DisposeStreamAndErase(aux_, store_.auxFileName);
          return SaveOutcome::kKept;
        }
        result = put("");
      }
      if (result.ok() && !aux_) host::ForgetTemporary(store_.auxFileName);
    }
    if (result.keptLinks && firstChange_) reporter_.Message(KeptLinksText(bib_));
    if (result.ok()) {
      NoteBackupKept(store_, result, reporter_);
      if (aux_) DisposeStreamAndErase(aux_, store_.auxFileName);
      return SaveOutcome::kSaved;
    }
    if (!result.refusedPlace.empty()) {
      // Refused before anything was written: the file is as it was.
      DisposeStreamAndErase(aux_, store_.auxFileName);
      reporter_.Error(" No permission to write in " + result.refusedPlace + ": " + bib_ +
                      " was not saved. ");
      return SaveOutcome::kKept;
    }
    const bool abort =
        reporter_.AskTwo(" Error in renaming BIB or AUX file. ", "", "Abort", "Continue");
    if (abort || result.targetChanged) {
      const std::string holder = KeepLatestContents(store_, aux_, result);
      if (holder.empty()) reporter_.Error(" The latest BIB contents could not be kept anywhere! ");
      else reporter_.Message(latestText_ + holder + ". ");
      if (holder != store_.auxFileName) DisposeStreamAndErase(aux_, store_.auxFileName);
      if (abort) {
        reporter_.EndNameCheck();
        return SaveOutcome::kEndProgram;
      }
      // The bibliography file was left part written: the file that holds
      // the latest contents must outlive the run, so editing stays off.
      store_.auxFileName.clear();
      return SaveOutcome::kKept;
    }
    DisposeStreamAndErase(aux_, store_.auxFileName);
    return SaveOutcome::kKept;
  }

  // The new file read from the entry at the change: the one written, or
  // the one after the deleted one.
  void ReadAgain() {
    if (pattern_.on && !MatchPattern(entry_, pattern_)) pattern_.on = false;
    reporter_.EndNameCheck();
    int32_t number = rememberedEntry_, match = rememberedMatch_;
    if (AtEndOfFile()) {
      // Behind the last line the scan ran from the file's start.
      number = static_cast<int32_t>(beforeSeq_.Count()) + 1;
      match = pattern_.on ? 1 : number;
    }
    ReadAgainAt(store_, entry_, pattern_, readAgain_, number, match);
  }

  // Not saved: the name check ends, the reason (if any) is shown, and the
  // reading goes back to the entry.
  SaveOutcome GiveUp() {
    reporter_.EndNameCheck();
    if (changed_) return Changed();
    if (!error_.empty()) reporter_.Error(error_);
    Reposition(store_, entry_, pattern_);
    return SaveOutcome::kKept;
  }
  // Not saved once the aux file was begun: it goes first.
  SaveOutcome DropAux() {
    old_.Close();
    store_.reader.Close();
    DisposeStreamAndErase(aux_, store_.auxFileName);
    return GiveUp();
  }

  // Another program changed the file: nothing is saved. The entry commands
  // read the file again, at the entry of the same key where it still
  // exists, else at the same number; a file that is gone cannot be read
  // again, and the reading stays as it was.
  SaveOutcome Changed() {
    reporter_.EndNameCheck();
    if (anyLine_ || !IsReadable(bib_)) {
      reporter_.Error(FileChangedText(SavedKey()));
      if (!store_.reader.IsOpen() && IsReadable(bib_)) Reposition(store_, entry_, pattern_);
      return SaveOutcome::kKept;
    }
    reporter_.Error(FileReadAgainText(SavedKey()));
    Rewind(store_, entry_);
    bool ok = true;
    if (!AtEndOfFile()) GotoEntry(store_, entry_, 0, true, "<" + oldKey_.label + ">", pattern_, ok);
    if (AtEndOfFile() || !ok || entry_.matchNumber == 0) {
      const int32_t number = std::max(rememberedMatch_, 1);
      Rewind(store_, entry_);
      ok = true;
      GotoEntry(store_, entry_, number, true, "", pattern_, ok);
      if (!ok || entry_.matchNumber != number) Rewind(store_, entry_);
    }
    return SaveOutcome::kReadAgain;
  }

  Store& store_;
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
  const bool firstChange_ = !store_.files.backupDone;  // of this file in the run
  std::string keepOldAs_;  // the backup the replace keeps the old file as ("" = none)

  SaveOutcome outcome_ = SaveOutcome::kKept;  // of a Begin that failed
  std::string error_;                         // what GiveUp shows
  bool changed_ = false;                      // GiveUp tells of another program's change
  std::string savedKey_;                      // of the entry written last
  bool refusedForChange_ = false;
  bool saved_ = false;    // the new file has taken the old one's place
  bool anyLine_ = false;  // an insertion: the file may end before the start line
  bool behind_ = false;   // an insertion behind the entry at the start line
  const char* label_ = kRebuildLabel;
  std::string latestText_ = " Latest BIB contents may be found in file ";
  // The old file.
  BibReader old_;  // read once, as it is copied
  EntryScan scan_{[this](const EntrySpan& span) { Classify(span); }};
  int32_t lines_ = 0;                   // read so far
  std::string held_;                    // read, not yet in the aux text ...
  int64_t heldFrom_ = 0;                // ... from this byte of the file on
  bool cutKnown_ = false;               // the cut is placed and the bytes in front of it taken
  std::string lineEnd_ = "\n";          // its convention (its first line's)
  int64_t oldSize_ = 0;                 // read to its end
  bool lastLineEnded_ = false;          // the last line has one
  bool found_ = false;                  // the entry at the start line ...
  EntrySpan target_;                    // ... as the scan found it
  EntrySequence beforeSeq_, afterSeq_;  // of the stretch scanned
  SyncPlace sync_;                      // where the scan began ...
  int64_t scanEnd_ = 0;                 // ... and ended
  // The change.
  int64_t cutStart_ = 0, cutEnd_ = 0;
  std::string inserted_;                 // what goes in front of the entries written
  bool emptyLineBehind_ = false;         // an empty line goes behind them
  EntrySequence written_;                // the entries written, in order
  std::string oldEntry_;                 // the bytes of the entry replaced
  bool spliced_ = false;                 // the new entry is the old one's bytes with changes
  std::vector<ByteEdit> splice_;         // ... these
  int64_t splicedSize_ = 0;              // ... and its size
  std::vector<int64_t> newEntryStarts_;  // where their "@" stand in the new file
  Part head_, between_, tail_;           // of the aux text as written
  int64_t newSize_ = 0;
  std::unique_ptr<TextStream> aux_;
  std::unique_ptr<AuxWriter> out_;
  // Where the new file is read again: where the entry written last begins
  // in it, or the entry after the deleted one.
  HeaderPlace readAgain_;
};

// An insertion on the rebuild's steps; the free-space test runs before
// each entry: the aux place is short when the file's size and all written
// so far, with the margin, exceed its free space.
class RebuildInsertion : public EntryOutput {
 public:
  RebuildInsertion(Store& store, int32_t line, int32_t headerAt, bool behind, Pattern& pattern,
                   StoreReporter& reporter)
      : store_(store),
        place_(PlaceAt(headerAt)),
        rebuild_(store, line, place_, RewriteMode::kInsert, pattern, noName_, reporter) {
    rebuild_.AsInsertion(behind);
  }
  ~RebuildInsertion() override {
    if (open_) rebuild_.Drop();
  }

  bool Open() override {
    try {
      open_ = rebuild_.Begin();
    } catch (const RuntimeErrorExit& error) {
      rebuild_.ReadFailed(error);
      open_ = false;
    }
    running_ = FileSize(store_.files.currentName);
    free_ = FreeSpace(store_.auxFileName);
    return open_;
  }
  bool Write(const Entry& entry) override { return WriteOne(entry, nullptr); }
  bool WriteAsGiven(const Entry& entry, std::string_view text) override {
    return WriteOne(entry, &text);
  }
  SaveOutcome Finish() override {
    open_ = false;
    try {
      return rebuild_.End();
    } catch (const RuntimeErrorExit& error) {
      return rebuild_.ReadFailed(error);
    }
  }
  int32_t LastHeaderLine() const override { return rebuild_.NewHeaderLine(); }

 private:
  bool WriteOne(const Entry& entry, const std::string_view* given) {
    if (running_ + Params.freeDiskMargin > free_) {
      open_ = rebuild_.MoveAux(AuxSpaceNeeded(running_));
      if (!open_) return false;
      free_ = FreeSpace(store_.auxFileName);
    }
    running_ += rebuild_.WriteNewEntry(entry, given);
    return true;
  }
  static Entry PlaceAt(int32_t headerAt) {
    Entry place;
    place.headerAt = headerAt;
    return place;
  }

  Store& store_;
  Entry place_;  // where the entries go: no entry, only its place on the line
  const std::string noName_;
  Rebuild rebuild_;
  bool open_ = false;
  int64_t running_ = 0, free_ = 0;
};

}  // namespace

std::unique_ptr<EntryOutput> InsertEntries(Store& store, int32_t line, int32_t headerAt,
                                           bool behind, Pattern& pattern, StoreReporter& reporter) {
  return RecordedForUndo(
      store, std::make_unique<RebuildInsertion>(store, line, headerAt, behind, pattern, reporter));
}

void SetRebuildHook(RebuildHook hook) { Hook = hook; }

void DisposeStreamAndErase(std::unique_ptr<TextStream>& stream, const std::string& name) {
  stream.reset();
  if (!name.empty()) EraseFile(name);
}

bool FileChangedSince(const Store& store, const host::FileStatus& read) {
  host::FileStatus now;
  return host::Stat(store.files.currentName, &now) != 0 || !host::SameStatus(now, read);
}

SaveOutcome RewriteEntry(Store& store, int32_t startLine, Entry& entry, RewriteMode mode,
                         Pattern& pattern, const std::string& oldName, StoreReporter& reporter) {
  const SaveOutcome outcome = Rebuild(store, startLine, entry, mode, pattern, oldName, reporter).Run();
  store.undo.After(store.files.currentName, outcome == SaveOutcome::kSaved);
  return outcome;
}

}  // namespace kiplex
