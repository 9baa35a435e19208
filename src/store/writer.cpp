#include "store/writer.h"

#include <vector>

#include "config/parameters.h"
#include "store/entry_extent.h"
#include "store/line_ends.h"
#include "store/write_check.h"

namespace kiplex {

namespace {

constexpr size_t kWrapColumn = 76;

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

class Writer {
 public:
  Writer(WriterBuffers& buffers, LineSink& out, int32_t& chars, StoreReporter& reporter)
      : W(buffers), out_(out), chars_(chars), reporter_(reporter) {
    chars_ = 0;
  }
  ~Writer() { Flush(); }
  StoreReporter& Reporter() { return reporter_; }
  WriterBuffers& W;

  // A line of the entry. Every line but the first is held back for the
  // next: one that would begin an entry of its own (a field named, a word
  // wrapped or text that is no field beginning with "@type{") goes on the
  // line before it instead, so that reading sees the one entry written. A
  // line of "@type" alone of an entry type goes there too, whatever follows
  // it: the next line that is not blank would make it an entry when it
  // begins with "{" or "(".
  void Emit(std::string_view line) {
    const std::string_view part = HeaderPart(line, 2);
    if (held_ && !part.empty() && OpeningAt(part) != HeaderOpening::kNone) {
      pending_ += ' ';
      pending_.append(line);
      chars_ += static_cast<int32_t>(line.size()) + 1;
      return;
    }
    Flush();
    pending_.assign(line);
    held_ = true;
    chars_ += static_cast<int32_t>(line.size()) + 2;
  }
  void Flush() {
    if (held_) out_.WriteLine(pending_);
    held_ = false;
  }

  // One "name = value" of BibTeX text; the last line stays in W.line for the
  // "," or the line end that follows it. A raw value goes without
  // delimiters and without its raw mark; a nameless field as it was read.
  void Field(const std::string& name, const std::string& stored, bool raw, bool first) {
    if (!first) W.line += ',';
    Emit(W.line);
    W.value = stored;
    const BalanceCheck check = BalanceForWriting(W.value, raw, reporter_);
    std::string_view text(W.value);
    char opener = '\0', closer = '\0';
    if (raw) {
      text.remove_prefix(1);
    } else if (!AllDigits(W.value)) {
      const bool braces = Params.fieldDelimiterBraces || check.hasQuote;
      opener = braces ? '{' : '"';
      closer = braces ? '}' : '"';
    }
    W.line = "  ";
    W.line += name;
    W.line += name.empty() ? "= " : " = ";
    if (opener) W.line += opener;
    // The first line's words are counted from the column after "name = {";
    // a continuation line counts whole, its indent included.
    size_t column = name.size() + 6;
    size_t uncounted = W.line.size();
    bool lineHasWords = false;
    size_t i = 0;
    for (;;) {
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
      if (i >= text.size()) break;
      size_t end = i;
      while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
      const std::string_view word = text.substr(i, end - i);
      i = end;
      // The blank before a word is counted even for the first word, which
      // goes to a line of its own (leaving "name = {" alone) when it does
      // not fit behind the name.
      if (column + (W.line.size() - uncounted) + 1 + word.size() <= kWrapColumn) {
        if (lineHasWords) W.line += ' ';
        W.line += word;
      } else {
        Emit(W.line);
        W.line.assign(name.size() + 5, ' ');
        W.line += word;
        column = 0;
        uncounted = 0;
      }
      lineHasWords = true;
    }
    if (closer) W.line += closer;
  }

  // One "name = value" with the value's text as it stands in the entry's
  // own bytes, its line breaks and blank lines kept.
  void FieldAsRead(const std::string& name, std::string_view text, bool first) {
    if (!first) W.line += ',';
    Emit(W.line);
    W.line = "  ";
    W.line += name;
    W.line += name.empty() ? "= " : " = ";
    for (;;) {
      const size_t end = FindLineEnd(text);
      W.line.append(text.substr(0, end));
      if (end == std::string_view::npos) break;
      Emit(W.line);
      W.line.clear();
      text.remove_prefix(end + LineEndSize(text, end));
    }
  }

 private:
  LineSink& out_;
  int32_t& chars_;
  StoreReporter& reporter_;
  std::string pending_;  // the line held back
  bool held_ = false;
};

void MarkNumbered(WriterBuffers& W, const Entry& entry) {
  W.numbered.assign(entry.slotCount + 1, false);
  for (int f = 1; f <= Fields.count; ++f)
    if (entry.slotOf[f] > 0 && entry.slotOf[f] <= entry.slotCount)
      W.numbered[entry.slotOf[f]] = true;
}

// The text inside the entry that is no field, a piece a line after the
// fields (W.line holds the line before, which it leaves holding the last
// line). Groups the text leaves open (the entry it came from was left
// open) are closed at its end, so that the entry's own "}" closes the
// entry.
void WriteExtraText(Writer& w, const Entry& entry) {
  WriterBuffers& W = w.W;
  BodyWalk walk;
  for (const std::string& piece : entry.extraText) {
    walk.Feed(piece);
    w.Emit(W.line);
    W.line = piece;
  }
  const std::string closers = walk.Closers();
  // A lone backslash at the end would escape the first closer; it is
  // doubled, as in a value.
  if (!closers.empty() && EndsWithLoneBackslash(W.line)) W.line += '\\';
  W.line += closers;
}

// The value's text as read may stand in a new entry only when BibTeX reads
// it as this program does: the check on writing would leave it as it is,
// and a value in double quotes holds none (BibTeX ends it at a \" too).
// Else the entry's own "}" behind it would close the value for BibTeX (or
// be taken into it), and the fields after it would be lost; such a value
// takes the writer's form, repaired.
bool ReadsAlike(const Entry& entry, int slot, std::string_view asRead) {
  const std::string& value = entry.slotValue[slot];
  const bool raw = entry.IsRaw(slot);
  const BalanceCheck check = IsBalanced(value, raw);
  if (!check.balanced || (!raw && EndsWithLoneBackslash(value))) return false;
  return raw || asRead.front() != '"' || !check.hasQuote;
}

// The slot's value as it was read, when it was not changed since: its text
// in the entry's own bytes (empty view when it has none to give, or when
// BibTeX would read it otherwise).
std::string_view ValueAsRead(const Entry& entry, int slot) {
  if (!entry.sourceWhole || slot < 1 || slot > entry.slotCount || entry.slotEdited[slot]) return {};
  const int32_t k = entry.slotSpan[slot];
  if (k < 0 || k >= static_cast<int32_t>(entry.spans.size())) return {};
  const FieldSpan& span = entry.spans[k];
  if (span.endAt < 0 || span.valueEnd <= span.valueBegin) return {};
  const std::string_view text =
      std::string_view(entry.source).substr(span.valueBegin, span.valueEnd - span.valueBegin);
  return ReadsAlike(entry, slot, text) ? text : std::string_view();
}

// One field: as read when it was not changed, else in the writer's form.
void WriteField(Writer& w, const Entry& entry, int slot, const std::string& name, bool first) {
  const std::string_view asRead = ValueAsRead(entry, slot);
  if (!asRead.empty()) w.FieldAsRead(name, asRead, first);
  else w.Field(name, entry.slotValue[slot], entry.IsRaw(slot), first);
}

void WriteBibTeX(Writer& w, const Entry& entry, const FieldSelection& selection) {
  WriterBuffers& W = w.W;
  W.line = "@";
  for (char c : entry.type) W.line += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  W.line += '{';
  if (entry.label != kUnNamedLabel) W.line += entry.label;
  W.line += ',';
  bool first = true;
  for (int f = 1; f <= Fields.count; ++f) {
    if (!entry.Has(f) || !selection.field[f]) continue;
    WriteField(w, entry, entry.slotOf[f], Fields.decl[f].name, first);
    first = false;
  }
  if (selection.others) {
    MarkNumbered(W, entry);
    for (int s = 1; s <= entry.slotCount; ++s) {
      if (W.numbered[s]) continue;
      WriteField(w, entry, s, entry.slotName[s], first);
      first = false;
    }
  }
  // Text that is no field follows a comma, or it would go on the last value.
  if (selection.others && !entry.extraText.empty()) {
    if (!first) W.line += ',';
    WriteExtraText(w, entry);
  }
  w.Emit(W.line);
  w.Emit("}");
}

void WriteValues(Writer& w, const Entry& entry, const FieldSelection& selection) {
  WriterBuffers& W = w.W;
  std::string& line = W.line;
  line.clear();
  bool first = true;
  for (int f = 1; f <= Fields.count; ++f) {
    if (!selection.field[f]) continue;
    if (!first) line += ';';
    first = false;
    W.value = entry.Value(f);
    BalanceForWriting(W.value, entry.Has(f) && entry.IsRaw(entry.slotOf[f]), w.Reporter());
    line += W.value;
  }
  line += ';';
  line += entry.label;
  w.Emit(line);
}

}  // namespace

FieldSelection FieldSelection::All() {
  FieldSelection s;
  s.field.set();
  s.others = true;
  return s;
}

bool FieldSelection::IsAll() const { return field.all() && others; }

void LineSink::WriteEachLine(std::string_view text) {
  for (;;) {
    const size_t end = FindLineEnd(text);
    WriteLine(text.substr(0, end));
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + LineEndSize(text, end));
  }
}

bool WriteEntryAsRead(LineSink& out, const Entry& entry, int32_t& chars) {
  chars = 0;
  if (!entry.sourceWhole || entry.source.empty()) return false;
  const std::string_view text(entry.source);
  out.WriteEachLine(text);
  // Each line takes its characters and two for its end.
  size_t lines = 1, endBytes = 0;
  if (text.find('\r') == std::string_view::npos) {
    endBytes = CountLineEnds(text.data(), text.size(), ' ');
    lines += endBytes;
  } else {
    for (size_t end = FindLineEnd(text); end != std::string_view::npos;
         end = FindLineEnd(text, end + 1)) {
      const size_t size = LineEndSize(text, end);
      ++lines;
      endBytes += size;
      end += size - 1;
    }
  }
  chars = static_cast<int32_t>(text.size() - endBytes + 2 * lines);
  return true;
}

void WriteEntry(WriterBuffers& buffers, LineSink& out, const Entry& entry,
                const FieldSelection& selection, WriteMode mode, int32_t& chars,
                StoreReporter& reporter) {
  Writer w(buffers, out, chars, reporter);
  if (mode == kWriteValues) WriteValues(w, entry, selection);
  else WriteBibTeX(w, entry, selection);
}

void WriteLines(LineSink& out, std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    const size_t end = FindLineEnd(text, begin);
    if (end == std::string_view::npos) {
      out.WriteLine(text.substr(begin));
      return;
    }
    out.WriteLine(text.substr(begin, end - begin));
    begin = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
}

}  // namespace kiplex
