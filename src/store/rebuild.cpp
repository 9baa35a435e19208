#include "store/rebuild.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>

#include "config/parameters.h"
#include "store/aux_file.h"
#include "store/backup.h"
#include "store/bib_reader.h"
#include "store/insertion.h"
#include "files/filenames.h"
#include "store/navigation.h"
#include "store/parser.h"
#include "store/safe_replace.h"
#include "store/scanner.h"
#include "store/store.h"
#include "store/writer.h"

namespace kiplex {

const char* const kFileChangedText =
    " The file was changed by another program - nothing saved; the entry is kept in the "
    "clipboard. ";
const char* const kReadBackRefusedText =
    " The rebuilt file did not read back as it should - the save was refused and the file "
    "left as it was. ";

namespace {

constexpr size_t kBlockSize = 1 << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

RebuildHook Hook = nullptr;

void At(RebuildPoint point) {
  if (Hook) Hook(point);
}

bool IsMemoryName(const std::string& name) { return name == "[xms]" || name == "[ems]"; }

EntryKey KeyOf(const Entry& entry) {
  return EntryKey{entry.type, entry.label.empty() ? kUnNamedLabel : entry.label};
}

// Lines into the aux text in large blocks. Copied lines keep their own
// ends; written lines get the file's line end.
class AuxWriter : public LineSink {
 public:
  explicit AuxWriter(TextStream& out) : out_(&out) { block_.reserve(kBlockSize + 4096); }
  // The lines go on into `out` (which holds all written so far).
  void MoveTo(TextStream& out) { out_ = &out; }
  // The file's line end, known once its first line has been read.
  void SetLineEnd(std::string lineEnd) { lineEnd_ = std::move(lineEnd); }
  // A line as it stood in the file, with its end (or none at the file's end).
  void Raw(std::string_view line) {
    block_.append(line);
    atLineStart_ = !line.empty() && line.back() == '\n';
    ++lines_;
    Spill();
  }
  // Bytes that belong in front of the next line.
  void Glue(std::string_view bytes) { block_.append(bytes); }
  // Copied lines as they stand, handed over in pieces; AddLines counts them.
  void Bytes(std::string_view bytes) {
    if (bytes.empty()) return;
    block_.append(bytes);
    atLineStart_ = bytes.back() == '\n';
    Spill();
  }
  void AddLines(int32_t lines) { lines_ += lines; }
  void WriteLine(std::string_view line) override {
    EndOpenLine();
    block_.append(line);
    block_.append(lineEnd_);
    ++lines_;
    Spill();
  }
  int32_t Lines() const { return lines_; }
  // Bytes written so far.
  int64_t Offset() const { return flushed_ + static_cast<int64_t>(block_.size()); }
  // A copied last line without an end gets one before anything follows it.
  void EndOpenLine() {
    if (!atLineStart_) block_.append(lineEnd_);
    atLineStart_ = true;
  }
  bool Ok() { return out_->StatusOk(); }
  bool Finish() {
    Flush();
    return Ok();
  }

 private:
  void Spill() {
    if (block_.size() >= kBlockSize) Flush();
  }
  void Flush() {
    if (block_.empty()) return;
    out_->WriteText(block_);
    flushed_ += static_cast<int64_t>(block_.size());
    block_.clear();
    At(RebuildPoint::kAuxBlockWritten);
  }

  TextStream* out_;
  std::string lineEnd_ = "\n";
  std::string block_;
  bool atLineStart_ = true;
  int32_t lines_ = 0;
  int64_t flushed_ = 0;
};

// The old file as the header search sees it, around the start line.
struct OldFile {
  EntrySequence before, after;  // entries whose headers lie before / after the start line
  int32_t lastLineBefore = 0;   // the line of the last header before the start line
  bool hasLineStart = false;    // a header opens the start line ...
  EntryKey lineStart;           // ... with this key
  bool hasStartLine = false;    // the start line, read in the rebuild ...
  std::string startLine;        // ... with this text
  bool hasLastLine = false;     // a header on the very last line (no entry) ...
  EntryKey lastLine;            // ... with this key
};

size_t MarkLength(std::string_view line, int32_t lineNumber) {
  return lineNumber == 1 && line.substr(0, kByteOrderMark.size()) == kByteOrderMark
             ? kByteOrderMark.size()
             : 0;
}

// Reads the file as it is on disk now; false when it cannot be opened.
bool ScanOldFile(const std::string& path, int32_t startLine, OldFile& old) {
  BibReader reader;
  if (reader.Open(path) != 0) return false;
  ScanHeaders(
      reader,
      [&](int32_t line, const EntryKey& key) {
        if (line < startLine) {
          old.before.Add(key);
          old.lastLineBefore = line;
        } else if (line == startLine) {
          old.hasLineStart = true;
          old.lineStart = key;
        } else {
          old.after.Add(key);
        }
      },
      &old.lastLine, &old.hasLastLine);
  return true;
}

// The key found on the start line is that of the entry the change is about.
bool IsTheEntry(const EntryKey& key, RewriteMode mode, const Entry& entry,
                const std::string& oldName) {
  if (mode == RewriteMode::kReplace) return oldName.empty() || key.label == oldName;
  if (mode == RewriteMode::kDelete) return key.label == entry.label && key.type == entry.type;
  return true;
}

// Where the change begins on the start line: the "@" of the entry the
// change is about (replace, delete), or the first "@" when an entry begins
// on the line (insert); npos when the entry is not there.
struct ChangeStart {
  size_t bom = 0;      // a byte-order mark in front of the line
  size_t first = 0;    // the first character after blanks
  size_t cut = std::string::npos;
  bool hasKey = false;  // a header begins at the cut ...
  EntryKey key;         // ... with this key
};

EntryKey KeyAt(const OldFile& old, const ChangeStart& at, size_t position) {
  if (position == at.first && old.hasLineStart) return old.lineStart;
  return HeaderKey(std::string_view(old.startLine).substr(position), {});
}

// The "@" the entry's header began with when it was read: the
// headerAt-th of the line; npos when there is no such header there.
size_t HeaderWhereRead(std::string_view raw, int32_t headerAt) {
  size_t p = raw.find('@');
  for (int32_t k = 0; k < headerAt && p != std::string_view::npos; ++k) p = raw.find('@', p + 1);
  return p != std::string_view::npos && IsDeclaredHeader(raw.substr(p)) ? p : std::string_view::npos;
}

ChangeStart FindChangeStart(const OldFile& old, int32_t startLine, RewriteMode mode,
                            const Entry& entry, const std::string& oldName) {
  ChangeStart at;
  if (!old.hasStartLine) return at;
  const std::string_view raw = old.startLine;
  at.bom = MarkLength(raw, startLine);
  at.first = std::min(raw.find_first_not_of(" \t", at.bom), raw.size());
  // Where the entry was read, when that is known and it still stands
  // there: it is told apart from another entry of its key on the line.
  if (entry.headerAt > 0) {
    const size_t p = HeaderWhereRead(raw, entry.headerAt);
    if (p != std::string_view::npos) {
      const EntryKey key = KeyAt(old, at, p);
      if (mode == RewriteMode::kInsert || IsTheEntry(key, mode, entry, oldName)) {
        at.cut = p;
        at.hasKey = true;
        at.key = key;
        return at;
      }
    }
  }
  const size_t firstAt = raw.find('@', at.bom);
  for (size_t p = firstAt; p != std::string_view::npos; p = raw.find('@', p + 1)) {
    if (!IsDeclaredHeader(raw.substr(p))) continue;
    const EntryKey key = KeyAt(old, at, p);
    if (mode == RewriteMode::kInsert) {
      at.cut = firstAt;
      at.hasKey = p == firstAt;
      if (at.hasKey) at.key = key;
      return at;
    }
    if (IsTheEntry(key, mode, entry, oldName)) {
      at.cut = p;
      at.hasKey = true;
      at.key = key;
      return at;
    }
  }
  return at;
}

// What followed an entry on its last line, as it stands in the file.
struct Rest {
  std::string text;  // from its first character other than a blank
  std::string end;   // the line's end ("" for a last line without one)
};

// `cleaned` is that text as the parser left it (tabs as blanks, trimmed);
// the same characters are taken from `lastLine` (with its end), tabs and
// trailing blanks as they were. Should the two not agree, the cleaned text
// stands.
Rest RestOfLine(std::string_view lastLine, const std::string& cleaned) {
  Rest rest;
  if (cleaned.empty()) return rest;
  size_t body = lastLine.size();
  if (body > 0 && lastLine[body - 1] == '\n') --body;
  if (body > 0 && lastLine[body - 1] == '\r') --body;
  rest.end.assign(lastLine.substr(body));
  size_t trimmed = body;
  while (trimmed > 0 && (lastLine[trimmed - 1] == ' ' || lastLine[trimmed - 1] == '\t')) --trimmed;
  rest.text = cleaned;
  if (cleaned.size() > trimmed) return rest;
  const size_t from = trimmed - cleaned.size();
  for (size_t i = 0; i < cleaned.size(); ++i) {
    const char c = lastLine[from + i] == '\t' ? ' ' : lastLine[from + i];
    if (c != cleaned[i]) return rest;
  }
  rest.text.assign(lastLine.substr(from, body - from));
  return rest;
}

bool SameStatus(const host::FileStatus& a, const host::FileStatus& b) {
  return a.size == b.size && a.modifiedNs == b.modifiedNs && a.device == b.device &&
         a.inode == b.inode;
}

// Brings the reading of the file back to the entry numbers of `entry`
// without changing what `entry` holds.
void Reposition(Store& store, const Entry& entry, Pattern& pattern) {
  Entry work;
  Rewind(store, work);
  RestorePosition(store, work, pattern, entry.matchNumber, entry.entryNumber);
}

// Reads the entry that begins at or after `line` of the new file, which
// starts at byte `offset`; its counters continue from one below
// `entryNumber` and `matchNumber`. No entry is current when none follows.
void ReadAgainAt(Store& store, Entry& entry, Pattern& pattern, int32_t line, int64_t offset,
                 int32_t entryNumber, int32_t matchNumber) {
  Rewind(store, entry);
  store.reader.ReturnTo({offset, line - 1});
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

// The entries of the written aux file; false when it cannot be read.
bool ReadBack(const Store& store, TextStream& aux, EntrySequence& found) {
  HeaderScan scan([&found](int32_t, const EntryKey& key) { found.Add(key); });
  if (IsMemoryName(store.auxFileName)) {
    if (aux.Reset() != 0) return false;
    std::string line;
    while (!aux.Eof()) {
      aux.ReadLine(line);
      scan.Line(line);
    }
    aux.Close();
    if (!aux.StatusOk()) return false;
  } else {
    BibReader reader;
    if (reader.Open(store.auxFileName) != 0) return false;
    EntryKey last;
    bool hasLast = false;
    ScanHeaders(reader, [&found](int32_t, const EntryKey& key) { found.Add(key); }, &last, &hasLast);
    return true;
  }
  scan.End();
  return true;
}

std::string WriteErrorText(const Store& store, TextStream& aux) {
  if (IsMemoryName(store.auxFileName))
    return " Not enough room in " + store.auxFileName + " for the aux file - nothing saved. ";
  std::string why = "write error";
  const int64_t info = aux.Base().ErrorInfo();
  if (info > 0 && info < 4096) why = ErrorText(static_cast<int>(info));
  return " Error writing aux file " + store.auxFileName + " (" + why + ") - nothing saved. ";
}

// The name of a file that holds the latest contents, for the user to take
// them from: the aux file itself on a disk, else a new file written from
// memory beside the bibliography file or in the current directory; "" when
// none could be written.
std::string KeepLatestContents(const Store& store, std::unique_ptr<TextStream>& aux) {
  if (!IsMemoryName(store.auxFileName)) {
    aux.reset();
    return store.auxFileName;
  }
  for (const std::string& place : {DirectoryOf(store.files.currentName), std::string()}) {
    const std::string name = MakeTempFile(place);
    if (name.empty()) continue;
    if (ReplaceFileContent(*aux, name).ok()) return name;
    EraseFile(name);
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
// An insertion runs the steps up to the start line (Begin), writes its
// entries one by one, moving the aux file between them when asked, and
// then the steps from the rest of the file on (End).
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
        rememberedEntry_(entry.entryNumber),
        rememberedMatch_(entry.matchNumber) {}

  SaveOutcome Run() {
    if (!Begin()) return SaveOutcome::kKept;
    if (Writes()) WriteNewEntry(entry_);
    const SaveOutcome outcome = End();
    if (outcome == SaveOutcome::kSaved) ReadAgain();
    return outcome;
  }

  // An insertion: at a start line that holds no header the line itself
  // stays in front of the entries, and past the file's end they go behind
  // its last line; the aux stream takes the insertion's memory label, and
  // after "Abort" to a failed replace the file with the latest contents is
  // named in the insertion's words.
  void AsInsertion() {
    anyLine_ = true;
    label_ = kInsertLabel;
    latestText_ = " Latest BIB contents can be found in file ";
  }

  // The steps up to where the new entry goes, with the old one consumed;
  // false when the change ends there with the file as it was.
  bool Begin() {
    // Changed or gone since it was read: no backup is made of it, and the
    // reading stays where it was (a file that is gone could not be read again).
    if (!FileUnchanged()) {
      reporter_.Error(kFileChangedText);
      return false;
    }
    if (!Backup()) {
      Reposition(store_, entry_, pattern_);
      return false;
    }
    CheckName();
    if (!PlaceAux() || !ReadOldFile()) {
      GiveUp();
      return false;
    }
    OpenAux();
    if (!CopyUpToEntry() || !ConsumeOldEntry()) {
      DropAux();
      return false;
    }
    return true;
  }

  // The entry on a line of its own behind what is written; the number of
  // characters it took.
  int32_t WriteNewEntry(const Entry& entry) {
    out_->EndOpenLine();
    newHeaderLine_ = out_->Lines() + 1;
    newHeaderOffset_ = out_->Offset();
    int32_t chars = 0;
    WriteEntry(*out_, entry, FieldSelection::All(), kWriteBibTeX, chars, reporter_);
    written_.Add(KeyOf(entry));
    return chars;
  }

  // The steps from the rest of the file to the replace.
  SaveOutcome End() {
    CopyRest();
    if (!CloseAux()) return DropAux();
    At(RebuildPoint::kAuxWritten);
    if (!ReadBackCheck()) return GiveUp();
    const SaveOutcome replaced = Replace();
    if (replaced == SaveOutcome::kEndProgram) return replaced;
    if (replaced != SaveOutcome::kSaved) return GiveUp();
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
      std::unique_ptr<TextStream> moved = MakeStream(store_.auxFileName, 2048, label_);
      const bool copied = CopyContent(*aux_, *moved);
      if (!copied) error_ = WriteErrorText(store_, *moved);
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
  int32_t NewHeaderLine() const { return newHeaderLine_; }

  // Nothing more is written: the aux file (if begun) is dropped.
  void Drop() {
    if (!aux_) return;
    store_.reader.Close();
    DisposeStreamAndErase(aux_, store_.auxFileName);
  }

 private:
  bool Writes() const { return mode_ != RewriteMode::kDelete; }
  bool Consumes() const { return mode_ != RewriteMode::kInsert; }
  bool AtEndOfFile() const { return startLine_ == kAtEndOfFile; }
  bool BehindLastLine() const { return AtEndOfFile() || pastEnd_; }

  // The file on disk is still the one that was read.
  bool FileUnchanged() const { return !FileChangedSince(store_, read_); }

  // The backup before the file's first change in the run; false when it
  // failed and the user chose "Abort".
  bool Backup() {
    if (store_.files.backupDone) return true;
    bool failed = false;
    MakeBackup(store_, failed);
    return !failed ||
           !reporter_.AskTwo(" Backup failed - possible full disk. ", "", "Abort", "Continue");
  }

  // The checks of a new label, while the file is as it was read.
  void CheckName() {
    if (Params.checkDuplicate && Writes() && entry_.label != oldName_)
      reporter_.CheckName(store_, entry_.label, oldName_, pattern_);
  }

  // An aux place with room for the whole file (chosen again when the old
  // one has too little).
  bool PlaceAux() {
    const int64_t size = FileSize(bib_);
    if (FreeSpace(store_.auxFileName) >= size + Params.freeDiskMargin) return true;
    ChooseAuxFile(store_, store_.auxFileName, AuxSpaceNeeded(size), false, reporter_);
    return !store_.auxFileName.empty();
  }

  // The headers of the file as it is now, and the reading rewound to its
  // start, both of the file that was read.
  bool ReadOldFile() {
    error_ = kFileChangedText;
    if (!FileUnchanged() || !ScanOldFile(bib_, startLine_, old_)) return false;
    work_ = entry_;
    Rewind(store_, work_);
    if (!SameStatus(store_.reader.OpenedStatus(), read_)) return false;
    error_.clear();
    return true;
  }

  // The aux text, empty and open for writing.
  void OpenAux() {
    aux_ = MakeStream(store_.auxFileName, 2048, label_);
    aux_->Rewrite();
    out_ = std::make_unique<AuxWriter>(*aux_);
  }

  // The lines in front of the entry, as they stand. The start line must
  // hold the entry (or, to insert, some entry): text in front of where the
  // change begins stays as a line of its own; a byte-order mark stays at the
  // very front of the file.
  bool CopyUpToEntry() {
    out_->AddLines(store_.reader.PassLines(startLine_ - 1, Copy()));
    changeOffset_ = out_->Offset();
    changeLine_ = startLine_;
    if (!AtEndOfFile()) {
      std::string_view raw;
      error_ = kFileChangedText;
      if (!store_.reader.NextLine(raw)) {
        pastEnd_ = anyLine_;
        if (!pastEnd_) return false;
      } else {
        if (store_.reader.AtEnd() && !anyLine_) return false;
        old_.hasStartLine = true;
        old_.startLine.assign(raw);
        at_ = FindChangeStart(old_, startLine_, mode_, entry_, oldName_);
        lineWhole_ = at_.cut == std::string::npos && anyLine_;
        if (at_.cut == std::string::npos && !lineWhole_) return false;
      }
      error_.clear();
    }
    out_->SetLineEnd(store_.reader.CrLf() ? "\r\n" : "\n");
    if (lineWhole_) {
      out_->Raw(store_.reader.LastLineWithEnd());
      return true;
    }
    split_ = !BehindLastLine() && at_.cut != at_.first;
    if (!BehindLastLine()) {
      const std::string_view line = old_.startLine;
      startLineText_.assign(store_.reader.LastLineWithEnd());
      out_->Glue(line.substr(0, at_.bom));
      if (split_) {
        out_->WriteLine(line.substr(at_.bom, at_.cut - at_.bom));
        changeOffset_ = out_->Offset();
        ++changeLine_;
      }
      fromCut_.assign(line.substr(at_.cut));
    }
    return true;
  }

  // The old entry (replace, delete) is read and dropped; it must be the one
  // the change is about. What followed it on its last line is kept.
  bool ConsumeOldEntry() {
    if (!Consumes()) return true;
    error_ = kFileChangedText;
    store_.remainder = fromCut_;
    std::string header;
    if (!FindNextHeader(store_, header, work_) || store_.reader.LineCount() != startLine_)
      return false;
    ParseEntry(store_, work_, header, true);
    if (!IsTheEntry(KeyOf(work_), mode_, entry_, oldName_)) return false;
    error_.clear();
    rest_ = RestOfLine(store_.reader.LastLineWithEnd(), store_.remainder);
    store_.remainder.clear();
    // A header on the file's very last line is never read: the entry in
    // front of the deleted one must not be left there.
    const bool headerLast = split_ ? old_.hasLineStart : old_.lastLineBefore == startLine_ - 1;
    if (!Writes() && rest_.text.empty() && store_.reader.AtEnd() && headerLast)
      out_->WriteLine("");
    return true;
  }

  // What followed on the start line (insert) or on the old entry's last
  // line; a header there now starts a line of its own. Then the rest of the
  // file as it stands.
  void CopyRest() {
    HeaderScan movedScan([this](int32_t line, const EntryKey& key) {
      if (line == 1) {
        moved_ = true;
        movedKey_ = key;
      }
    });
    if (mode_ == RewriteMode::kInsert && !fromCut_.empty()) {
      out_->Raw(std::string_view(startLineText_).substr(split_ ? at_.cut : at_.bom));
    } else if (lineWhole_ || pastEnd_) {
      // No entry followed the insertion's place on its line: an empty line
      // stands between the new entries and what follows.
      out_->WriteLine("");
    } else if (!rest_.text.empty()) {
      // Words in front of a header there stay as a line of their own.
      const std::string_view text = rest_.text;
      const size_t next = text[0] == '@' ? 0 : text.find('@');
      const bool header =
          next != 0 && next != std::string::npos && IsDeclaredHeader(text.substr(next));
      if (header) out_->WriteLine(text.substr(0, next));
      const std::string_view line = text.substr(header ? next : 0);
      out_->Raw(std::string(line) + rest_.end);
      movedScan.Line(line);
    }
    std::string_view raw;
    while (movedScan.Waiting() && store_.reader.NextLine(raw)) {
      movedScan.Line(raw);
      out_->Raw(store_.reader.LastLineWithEnd());
    }
    movedScan.End();
    out_->AddLines(store_.reader.PassLines(INT32_MAX, Copy()));
    store_.reader.Close();
  }

  // The aux text written out and closed.
  bool CloseAux() {
    if (out_->Finish() && aux_->Close() == 0 && aux_->StatusOk()) return true;
    error_ = WriteErrorText(store_, *aux_);
    return false;
  }

  // The headers the new file must hold, in order.
  EntrySequence Expected() const {
    EntrySequence expected = old_.before;
    if (BehindLastLine()) {
      if (old_.hasLastLine) expected.Add(old_.lastLine);
      expected.Append(written_);
      return expected;
    }
    // A header that opened the start line in front of the changed entry
    // now opens the line split off before it, or the start line kept whole.
    if ((split_ || lineWhole_) && old_.hasLineStart) expected.Add(old_.lineStart);
    expected.Append(written_);
    if (mode_ == RewriteMode::kInsert && at_.hasKey) expected.Add(at_.key);
    if (moved_) expected.Add(movedKey_);
    expected.Append(old_.after);
    return expected;
  }

  // The written aux file read back must hold the headers expected, and the
  // file must still be the one that was read.
  bool ReadBackCheck() {
    EntrySequence found;
    if (!ReadBack(store_, *aux_, found) || found != Expected()) {
      DisposeStreamAndErase(aux_, store_.auxFileName);
      reporter_.Error(kReadBackRefusedText);
      return false;
    }
    if (!FileUnchanged()) {
      DisposeStreamAndErase(aux_, store_.auxFileName);
      reporter_.Error(kFileChangedText);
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
    const bool byRename = !IsMemoryName(store_.auxFileName) &&
                          SameFileSystem(store_.auxFileName, real) &&
                          host::MayWrite(DirectoryOf(real));
    ReplaceResult result;
    if (!host::MayWrite(DirectoryOf(real)) && SameFile(real, BackupName(bib_))) {
      // Rewritten in place, the file would take its backup (a second name
      // of it) along.
      result.error = EACCES;
    } else if (byRename) {
      aux_.reset();
      result = ReplaceByRename(store_.auxFileName, bib_);
    } else {
      result = ReplaceFileContent(*aux_, bib_);
    }
    if (result.ok()) {
      if (aux_) DisposeStreamAndErase(aux_, store_.auxFileName);
      return SaveOutcome::kSaved;
    }
    const bool abort =
        reporter_.AskTwo(" Error in renaming BIB or AUX file. ", "", "Abort", "Continue");
    if (abort || result.targetChanged) {
      const std::string holder = KeepLatestContents(store_, aux_);
      if (holder.empty())
        reporter_.Error(" The latest BIB contents could not be kept anywhere! ");
      else
        reporter_.Message(latestText_ + holder + ". ");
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
    if (AtEndOfFile()) {
      const int32_t number =
          static_cast<int32_t>(old_.before.Count() + (old_.hasLastLine ? 1 : 0)) + 1;
      ReadAgainAt(store_, entry_, pattern_, newHeaderLine_, newHeaderOffset_, number,
                  pattern_.on ? 1 : number);
    } else if (!Writes()) {
      ReadAgainAt(store_, entry_, pattern_, changeLine_, changeOffset_, rememberedEntry_,
                  rememberedMatch_);
    } else {
      ReadAgainAt(store_, entry_, pattern_, newHeaderLine_, newHeaderOffset_, rememberedEntry_,
                  rememberedMatch_);
    }
  }

  // Not saved: the name check ends, the reason (if any) is shown, and the
  // reading goes back to the entry.
  SaveOutcome GiveUp() {
    reporter_.EndNameCheck();
    if (!error_.empty()) reporter_.Error(error_);
    Reposition(store_, entry_, pattern_);
    return SaveOutcome::kKept;
  }
  // Not saved once the aux file was begun: it goes first.
  SaveOutcome DropAux() {
    store_.reader.Close();
    DisposeStreamAndErase(aux_, store_.auxFileName);
    return GiveUp();
  }

  std::function<void(std::string_view)> Copy() {
    return [this](std::string_view bytes) { out_->Bytes(bytes); };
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
  const int32_t rememberedEntry_, rememberedMatch_;

  std::string error_;  // what GiveUp shows
  OldFile old_;
  Entry work_;  // the old entry as it is read and dropped
  std::unique_ptr<TextStream> aux_;
  std::unique_ptr<AuxWriter> out_;
  EntrySequence written_;  // the entries written, in order
  bool anyLine_ = false;   // an insertion: the start line need not hold a header
  bool pastEnd_ = false;   // ... and lies behind the file's last line
  bool lineWhole_ = false;  // an insertion's start line without a header, kept whole
  const char* label_ = kRebuildLabel;
  std::string latestText_ = " Latest BIB contents may be found in file ";
  ChangeStart at_;
  bool split_ = false;         // the start line is split in front of the change
  std::string startLineText_;  // the start line with its end
  std::string fromCut_;        // the start line from where the change begins
  Rest rest_;                  // what followed the old entry on its last line
  bool moved_ = false;         // a header followed there ...
  EntryKey movedKey_;          // ... with this key
  // Where the entry after a deleted one is read again: the start line, or
  // the line after the text split off from its front.
  int64_t changeOffset_ = 0;
  int32_t changeLine_ = 0;
  // Where the written entry begins in the new file.
  int32_t newHeaderLine_ = 0;
  int64_t newHeaderOffset_ = 0;
};

// An insertion on the rebuild's steps; the free-space test runs before
// each entry: the aux place is short when the file's size and all written
// so far, with the margin, exceed its free space.
class RebuildInsertion : public EntryOutput {
 public:
  RebuildInsertion(Store& store, int32_t line, int32_t headerAt, Pattern& pattern,
                   StoreReporter& reporter)
      : store_(store),
        place_(PlaceAt(headerAt)),
        rebuild_(store, line, place_, RewriteMode::kInsert, pattern, noName_, reporter) {
    rebuild_.AsInsertion();
  }
  ~RebuildInsertion() override {
    if (open_) rebuild_.Drop();
  }

  bool Open() override {
    open_ = rebuild_.Begin();
    running_ = FileSize(store_.files.currentName);
    free_ = FreeSpace(store_.auxFileName);
    return open_;
  }
  bool Write(const Entry& entry) override {
    if (running_ + Params.freeDiskMargin > free_) {
      open_ = rebuild_.MoveAux(AuxSpaceNeeded(running_));
      if (!open_) return false;
      free_ = FreeSpace(store_.auxFileName);
    }
    running_ += rebuild_.WriteNewEntry(entry);
    return true;
  }
  SaveOutcome Finish() override {
    open_ = false;
    return rebuild_.End();
  }
  int32_t LastHeaderLine() const override { return rebuild_.NewHeaderLine(); }

 private:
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
                                           Pattern& pattern, StoreReporter& reporter) {
  return std::make_unique<RebuildInsertion>(store, line, headerAt, pattern, reporter);
}

void SetRebuildHook(RebuildHook hook) { Hook = hook; }

void DisposeStreamAndErase(std::unique_ptr<TextStream>& stream, const std::string& name) {
  stream.reset();
  if (!name.empty()) EraseFile(name);
}

bool FileChangedSince(const Store& store, const host::FileStatus& read) {
  host::FileStatus now;
  return host::Stat(store.files.currentName, &now) != 0 || !SameStatus(now, read);
}

SaveOutcome RewriteEntry(Store& store, int32_t startLine, Entry& entry, RewriteMode mode,
                         Pattern& pattern, const std::string& oldName, StoreReporter& reporter) {
  return Rebuild(store, startLine, entry, mode, pattern, oldName, reporter).Run();
}

}  // namespace kiplex
