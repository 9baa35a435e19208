#include "store/rebuild.h"

#include <algorithm>
#include <cerrno>

#include "config/parameters.h"
#include "store/aux_file.h"
#include "store/backup.h"
#include "store/bib_reader.h"
#include "store/bibfiles.h"
#include "files/filenames.h"
#include "store/navigation.h"
#include "store/parser.h"
#include "store/safe_replace.h"
#include "store/scanner.h"
#include "store/writer.h"

namespace kiplex {

namespace {

constexpr size_t kBlockSize = 1 << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

const char* const kChangedText =
    " The file was changed by another program - nothing saved; the entry is kept in the "
    "clipboard. ";
const char* const kRefusedText =
    " The rebuilt file did not read back as it should - the save was refused and the file "
    "left as it was. ";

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
  explicit AuxWriter(TextStream& out) : out_(out) { block_.reserve(kBlockSize + 4096); }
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
  bool Ok() { return out_.StatusOk(); }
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
    out_.WriteText(block_);
    flushed_ += static_cast<int64_t>(block_.size());
    block_.clear();
    At(RebuildPoint::kAuxBlockWritten);
  }

  TextStream& out_;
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
bool ReadOldFile(const std::string& path, int32_t startLine, OldFile& old) {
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
bool IsTheEntry(const EntryKey& key, char mode, const Entry& entry, const std::string& oldName) {
  if (mode == 'R') return oldName.empty() || key.label == oldName;
  if (mode == 'D') return key.label == entry.label && key.type == entry.type;
  return true;
}

// Where the change begins on the start line: the "@" of the entry the
// change is about ('R', 'D'), or the first "@" when an entry begins on the
// line ('I'); npos when the entry is not there.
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

ChangeStart FindChangeStart(const OldFile& old, int32_t startLine, char mode, const Entry& entry,
                            const std::string& oldName) {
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
      if (mode == 'I' || IsTheEntry(key, mode, entry, oldName)) {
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
    if (mode == 'I') {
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
void Reposition(const Entry& entry, Pattern& pattern) {
  Entry work;
  Rewind(work);
  RestorePosition(work, pattern, entry.matchNumber, entry.entryNumber);
}

// Reads the entry that begins at or after `line` of the new file, which
// starts at byte `offset`; its counters continue from one below
// `entryNumber` and `matchNumber`. No entry is current when none follows.
void ReadAgainAt(Entry& entry, Pattern& pattern, int32_t line, int64_t offset,
                 int32_t entryNumber, int32_t matchNumber) {
  Rewind(entry);
  CurrentBibFile.ReturnTo({offset, line - 1});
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

// The entries of the written aux file; false when it cannot be read.
bool ReadBack(TextStream& aux, EntrySequence& found) {
  HeaderScan scan([&found](int32_t, const EntryKey& key) { found.Add(key); });
  if (IsMemoryName(AuxFileName)) {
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
    if (reader.Open(AuxFileName) != 0) return false;
    EntryKey last;
    bool hasLast = false;
    ScanHeaders(reader, [&found](int32_t, const EntryKey& key) { found.Add(key); }, &last, &hasLast);
    return true;
  }
  scan.End();
  return true;
}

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

SaveOutcome FinishRewrite(std::unique_ptr<TextStream>& aux, const EntrySequence& expected,
                          const host::FileStatus& read, StoreReporter& reporter) {
  const std::string bib = BibFiles.currentName;
  EntrySequence found;
  if (!ReadBack(*aux, found) || found != expected) {
    DisposeStreamAndErase(aux, AuxFileName);
    reporter.Error(kRefusedText);
    return SaveOutcome::kKept;
  }
  if (FileChangedSince(read)) {
    DisposeStreamAndErase(aux, AuxFileName);
    reporter.Error(kChangedText);
    return SaveOutcome::kKept;
  }
  At(RebuildPoint::kBeforeReplace);
  std::string real;
  if (ResolveLinks(bib, &real) != 0) real = bib;
  const bool byRename = !IsMemoryName(AuxFileName) && SameFileSystem(AuxFileName, real) &&
                        host::MayWrite(DirectoryOf(real));
  ReplaceResult result;
  if (!host::MayWrite(DirectoryOf(real)) && SameFile(real, BackupName(bib))) {
    // Rewritten in place, the file would take its backup (a second name of
    // it) along.
    result.error = EACCES;
  } else if (byRename) {
    aux.reset();
    result = ReplaceByRename(AuxFileName, bib);
  } else {
    result = ReplaceFileContent(*aux, bib);
  }
  if (result.ok()) {
    if (aux) DisposeStreamAndErase(aux, AuxFileName);
    return SaveOutcome::kSaved;
  }
  const bool abort =
      reporter.AskTwo(" Error in renaming BIB or AUX file. ", "", "Abort", "Continue");
  if (abort || result.targetChanged) {
    const std::string holder = KeepLatestContents(aux);
    if (holder.empty())
      reporter.Error(" The latest BIB contents could not be kept anywhere! ");
    else
      reporter.Message(" Latest BIB contents may be found in file " + holder + ". ");
    if (abort) {
      reporter.EndNameCheck();
      return SaveOutcome::kEndProgram;
    }
    // The bibliography file was left part written: the file that holds the
    // latest contents must outlive the run, so editing stays off.
    AuxFileName.clear();
    return SaveOutcome::kKept;
  }
  DisposeStreamAndErase(aux, AuxFileName);
  return SaveOutcome::kKept;
}

SaveOutcome RewriteEntry(int32_t startLine, Entry& entry, char mode, Pattern& pattern,
                         const std::string& oldName, StoreReporter& reporter) {
  const host::FileStatus read = CurrentBibFile.OpenedStatus();
  const std::string bib = BibFiles.currentName;
  const int32_t rememberedEntry = entry.entryNumber, rememberedMatch = entry.matchNumber;

  // Changed or gone since it was read: no backup is made of it, and the
  // reading stays where it was (a file that is gone could not be read again).
  if (FileChangedSince(read)) {
    reporter.Error(kChangedText);
    return SaveOutcome::kKept;
  }

  if (!BibFiles.backupDone) {
    bool failed = false;
    MakeBackup(failed);
    if (failed &&
        reporter.AskTwo(" Backup failed - possible full disk. ", "", "Abort", "Continue")) {
      Reposition(entry, pattern);
      return SaveOutcome::kKept;
    }
  }

  if (Params.checkDuplicate && mode != 'D' && entry.label != oldName)
    reporter.CheckName(entry.label, oldName, pattern);
  auto giveUp = [&](const char* error) {
    reporter.EndNameCheck();
    if (error) reporter.Error(error);
    Reposition(entry, pattern);
    return SaveOutcome::kKept;
  };

  const int64_t size = FileSize(bib);
  if (FreeSpace(AuxFileName) < size + Params.freeDiskMargin) {
    ChooseAuxFile(AuxFileName, AuxSpaceNeeded(size), XmsAllowed, EmsAllowed, false, reporter);
    if (AuxFileName.empty()) return giveUp(nullptr);
  }

  OldFile old;
  if (FileChangedSince(read) || !ReadOldFile(bib, startLine, old)) return giveUp(kChangedText);

  Entry work = entry;
  Rewind(work);
  if (!SameStatus(CurrentBibFile.OpenedStatus(), read)) return giveUp(kChangedText);

  std::unique_ptr<TextStream> aux = MakeStream(AuxFileName, 2048, "origaux.mem");
  aux->Rewrite();
  AuxWriter out(*aux);
  auto dropAux = [&](const char* error) {
    CurrentBibFile.Close();
    DisposeStreamAndErase(aux, AuxFileName);
    return giveUp(error);
  };

  // The lines in front of the entry, as they stand.
  const auto copy = [&out](std::string_view bytes) { out.Bytes(bytes); };
  out.AddLines(CurrentBibFile.PassLines(startLine - 1, copy));
  // Where the entry after a deleted one is read again: the start line, or
  // the line after the text split off from its front.
  int64_t changeOffset = out.Offset();
  int32_t changeLine = startLine;
  std::string_view raw;

  // The start line must hold the entry (or, for 'I', some entry). Text in
  // front of where the change begins stays as a line of its own; a
  // byte-order mark stays at the very front of the file.
  std::string buffer, startLineText;
  Rest rest;
  ChangeStart at;
  if (startLine != kAtEndOfFile) {
    if (!CurrentBibFile.NextLine(raw) || CurrentBibFile.AtEnd()) return dropAux(kChangedText);
    old.hasStartLine = true;
    old.startLine.assign(raw);
    at = FindChangeStart(old, startLine, mode, entry, oldName);
    if (at.cut == std::string::npos) return dropAux(kChangedText);
  }
  out.SetLineEnd(CurrentBibFile.CrLf() ? "\r\n" : "\n");
  const bool split = startLine != kAtEndOfFile && at.cut != at.first;
  if (startLine != kAtEndOfFile) {
    startLineText.assign(CurrentBibFile.LastLineWithEnd());
    out.Glue(raw.substr(0, at.bom));
    if (split) {
      out.WriteLine(raw.substr(at.bom, at.cut - at.bom));
      changeOffset = out.Offset();
      ++changeLine;
    }
    buffer.assign(raw.substr(at.cut));
  }

  // The old entry is read and dropped; it must be the one the change is about.
  if (mode == 'R' || mode == 'D') {
    LineRemainder = buffer;
    std::string header;
    if (!FindNextHeader(header, work) || CurrentBibFile.LineCount() != startLine)
      return dropAux(kChangedText);
    ParseEntry(work, header, true);
    if (!IsTheEntry(KeyOf(work), mode, entry, oldName)) return dropAux(kChangedText);
    rest = RestOfLine(CurrentBibFile.LastLineWithEnd(), LineRemainder);
    LineRemainder.clear();
    // A header on the file's very last line is never read: the entry in
    // front of the deleted one must not be left there.
    const bool headerLast = split ? old.hasLineStart : old.lastLineBefore == startLine - 1;
    if (mode == 'D' && rest.text.empty() && CurrentBibFile.AtEnd() && headerLast) out.WriteLine("");
  }

  int32_t newHeaderLine = 0;
  int64_t newHeaderOffset = 0;
  if (mode != 'D') {
    out.EndOpenLine();
    newHeaderLine = out.Lines() + 1;
    newHeaderOffset = out.Offset();
    int32_t chars = 0;
    WriteEntry(out, entry, FieldSelection::All(), kWriteBibTeX, chars, reporter);
  }

  // What followed on the start line (mode 'I') or on the old entry's last
  // line; a header there now starts a line of its own.
  bool moved = false;
  EntryKey movedKey;
  HeaderScan movedScan([&](int32_t line, const EntryKey& key) {
    if (line == 1) {
      moved = true;
      movedKey = key;
    }
  });
  if (mode == 'I' && !buffer.empty()) {
    out.Raw(std::string_view(startLineText).substr(split ? at.cut : at.bom));
  } else if (!rest.text.empty()) {
    // Words in front of a header there stay as a line of their own.
    const size_t next = rest.text[0] == '@' ? 0 : rest.text.find('@');
    const bool header = next != 0 && next != std::string::npos &&
                        IsDeclaredHeader(std::string_view(rest.text).substr(next));
    if (header) out.WriteLine(std::string_view(rest.text).substr(0, next));
    const std::string_view line = std::string_view(rest.text).substr(header ? next : 0);
    out.Raw(std::string(line) + rest.end);
    movedScan.Line(line);
  }
  while (movedScan.Waiting() && CurrentBibFile.NextLine(raw)) {
    movedScan.Line(raw);
    out.Raw(CurrentBibFile.LastLineWithEnd());
  }
  movedScan.End();
  out.AddLines(CurrentBibFile.PassLines(INT32_MAX, copy));
  CurrentBibFile.Close();

  const bool written = out.Finish() && aux->Close() == 0 && aux->StatusOk();
  if (!written) {
    const std::string error = WriteErrorText(*aux);
    return dropAux(error.c_str());
  }
  At(RebuildPoint::kAuxWritten);

  EntrySequence expected = old.before;
  if (startLine == kAtEndOfFile) {
    if (old.hasLastLine) expected.Add(old.lastLine);
    expected.Add(KeyOf(entry));
  } else {
    // A header that opened the start line in front of the changed entry
    // now opens the line split off before it.
    if (split && old.hasLineStart) expected.Add(old.lineStart);
    if (mode != 'D') expected.Add(KeyOf(entry));
    if (mode == 'I' && at.hasKey) expected.Add(at.key);
    if (moved) expected.Add(movedKey);
    expected.Append(old.after);
  }
  const int64_t entriesBefore = old.before.Count() + (old.hasLastLine ? 1 : 0);
  const SaveOutcome finished = FinishRewrite(aux, expected, read, reporter);
  if (finished == SaveOutcome::kEndProgram) return finished;
  if (finished != SaveOutcome::kSaved) return giveUp(nullptr);

  if (pattern.on && !MatchPattern(entry, pattern)) pattern.on = false;
  reporter.EndNameCheck();
  if (startLine == kAtEndOfFile) {
    const int32_t number = static_cast<int32_t>(entriesBefore) + 1;
    ReadAgainAt(entry, pattern, newHeaderLine, newHeaderOffset, number, pattern.on ? 1 : number);
  } else if (mode == 'D') {
    ReadAgainAt(entry, pattern, changeLine, changeOffset, rememberedEntry, rememberedMatch);
  } else {
    ReadAgainAt(entry, pattern, newHeaderLine, newHeaderOffset, rememberedEntry, rememberedMatch);
  }
  return SaveOutcome::kSaved;
}

}  // namespace kiplex
