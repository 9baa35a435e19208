#include "store/scanner.h"

#include <algorithm>

#include "bib/fields.h"
#include "bib/line_text.h"
#include "bib/pattern.h"
#include "bib/escape.h"
#include "store/navigation.h"
#include "store/parser.h"

namespace kiplex {


namespace {


// The entry last found, when its fields were not read. Another entry may
// begin on the line where it ends, behind its end, and only reading its
// fields tells where that is. Such an entry starts with an "@" that is not
// first on its line, so the header search reads the fields after all only
// when it has passed such an "@" since the unread header (or the header's
// own line holds one): entries are then counted alike whether their fields
// were read or not.
int32_t CountMarks(std::string_view text) {
  return static_cast<int32_t>(std::count(text.begin(), text.end(), '@'));
}

struct UnreadEntry {
  bool pending = false;
  bool mustRead = false;  // an "@" stands inside a line already taken
  uint32_t generation = 0;
  uint64_t marks = 0;
  BibReader::Place afterHeader{};
  std::string header;
  int32_t headerAt = 0;  // which "@" of its line opens it
};
UnreadEntry Unread;

void NoteUnreadEntry(const std::string& header, int32_t headerAt) {
  Unread.pending = true;
  Unread.mustRead = header.find('@', 1) != std::string::npos;
  Unread.generation = CurrentBibFile.Generation();
  Unread.marks = CurrentBibFile.MarksInsideLines();
  Unread.afterHeader = CurrentBibFile.Here();
  Unread.header = header;
  Unread.headerAt = headerAt;
}

// Reads the fields of the unread entry when the lines read since its header
// may hold the start of another entry behind its end; the reading then goes
// on from its end, with the line remainder set; when it ended on its header's
// line, `marksBefore` receives the number of "@" on that line up to the end
// (else -1). False when nothing was done.
bool ReadUnreadEntry(int32_t& marksBefore) {
  if (!Unread.pending) return false;
  if (Unread.generation != CurrentBibFile.Generation() ||
      (!Unread.mustRead && Unread.marks == CurrentBibFile.MarksInsideLines())) {
    Unread.pending = false;
    return false;
  }
  static Entry scratch;
  const int fieldsInUse = Fields.count;
  CurrentBibFile.ReturnTo(Unread.afterHeader);
  ParseEntryKeeping(scratch, Unread.header, FieldSet());
  Fields.count = fieldsInUse;
  marksBefore = CurrentBibFile.Here().offset == Unread.afterHeader.offset
                    ? Unread.headerAt + CountMarks(Unread.header)
                    : -1;
  return true;
}

// `raw` without its blanks, in lower case, equals the type name.
bool TypeIs(std::string_view raw, const std::string& name) {
  size_t k = 0;
  for (char c : raw) {
    if (c == ' ' || c == '\t') continue;
    if (k == name.size() || LowerAscii(c) != name[k]) return false;
    ++k;
  }
  return k == name.size();
}

}  // namespace

bool IsDeclaredHeader(std::string_view line) {
  size_t open = line.find_first_of("{(");
  if (open == std::string::npos) return false;
  const std::string_view type(line.data() + 1, open - 1);
  for (int i = 1; i <= EntryTypes.count; ++i)
    if (TypeIs(type, EntryTypes.type[i].name)) return true;
  return false;
}

void CleanLine(std::string_view line, std::string& out) {
  out.assign(line.data(), line.size());
  if (line.find_first_of("\t\r") != std::string_view::npos)
    for (char& c : out)
      if (c == '\t' || c == '\r') c = ' ';
  EncodeEscapes(out);
}

void FieldsWereRead() { Unread.pending = false; }

void LineOfUnreadEntry(std::string_view line) {
  if (line.find('@') != std::string_view::npos) Unread.mustRead = true;
}

bool FindNextHeader(std::string& line, Entry& entry) {
  line.swap(LineRemainder);
  LineRemainder.clear();
  std::string_view raw;
  int32_t marksBefore = -1;  // "@" on the unread entry's line up to its end, when it ended there
  for (;;) {
    entry.headerAt = 0;
    if (line.empty() || line[0] != '@') {
      line.clear();
      marksBefore = -1;
      if (!CurrentBibFile.AtEnd() && CurrentBibFile.NextLineStartingWith('@', raw)) {
        const size_t at = raw.find('@');
        line.assign(raw.data() + at, raw.size() - at);
      }
      if (ReadUnreadEntry(marksBefore)) {
        line.swap(LineRemainder);
        LineRemainder.clear();
        continue;
      }
    } else {
      // A header behind the end of the entry before it: the line read last
      // holds it, with as many "@" from it on as the remainder holds.
      if (marksBefore < 0) marksBefore = CountMarks(CurrentBibFile.LastLineWithEnd());
      entry.headerAt = std::max(marksBefore - CountMarks(line), 0);
      marksBefore = -1;
    }
    if (line.empty()) {
      if (ContinueInNextLinkedFile(entry)) continue;
      return false;
    }
    if (IsDeclaredHeader(line)) return true;
    line.clear();
  }
}

void AdvanceToMatch(bool& found, std::string& line, const Pattern& pattern, Entry& entry) {
  if (!found) return;
  Fields.count = Fields.declaredCount;
  int32_t start = entry.entryNumber;
  int lap = 0;
  if (start <= 0) {
    start = 1;
    lap = 1;
  }
  // Under a pattern an entry is first read for the fields the pattern looks
  // at only; one that matches is read again in full from its header.
  const FieldSet tested = pattern.on ? FieldsOfPattern(pattern) : FieldSet();
  enum Step { kNoMatch, kMatch, kEnd };
  auto step = [&]() {
    if (!FindNextHeader(line, entry)) return kEnd;
    ++entry.entryNumber;
    entry.headerLine = CurrentBibFile.LineCount();
    if (entry.entryNumber == start) --lap;
    bool match = true;
    if (pattern.on) {
      const BibReader::Place afterHeader = CurrentBibFile.Here();
      ParseEntryKeeping(entry, line, tested);
      match = MatchPattern(entry, pattern);
      if (match) {
        CurrentBibFile.ReturnTo(afterHeader);
        ParseEntry(entry, line, true);
      }
    } else {
      NoteUnreadEntry(line, entry.headerAt);
    }
    if (match) ++entry.matchNumber;
    return match ? kMatch : kNoMatch;
  };
  Step result;
  do result = step();
  while (result == kNoMatch);
  if (result == kEnd) {
    Rewind(entry);
    do result = step();
    while (result == kNoMatch && lap >= 0);
    if (result != kMatch) Rewind(entry);
  }
  found = result == kMatch;
}

}  // namespace kiplex
