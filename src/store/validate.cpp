#include "store/validate.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "bib/entry.h"
#include "bib/fields.h"
#include "bib/line_text.h"
#include "files/io_error.h"
#include "host/filesystem.h"
#include "store/bib_reader.h"
#include "store/entry_extent.h"
#include "store/scanner.h"

namespace kiplex {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Characters that end a name of BibTeX's (a type, a field, a macro).
bool EndsName(char c) {
  return IsBlank(c) || c == '"' || c == '#' || c == '%' || c == '\'' || c == '(' || c == ')' ||
         c == ',' || c == '=' || c == '{' || c == '}';
}

// The characters that end or nest a value's text: braces and double quotes.
bool IsValueMark(char c) { return c == '{' || c == '}' || c == '"'; }

size_t SkipBlanks(std::string_view t, size_t i) {
  while (i < t.size() && IsBlank(t[i])) ++i;
  return i;
}

// Where the walk that BibTeX makes over an entry's text from its "@" ends:
// just past its closing delimiter, npos when it does not close.
size_t BibtexEnd(std::string_view text) {
  const size_t open = FindAny(text, "{(");
  if (open == std::string_view::npos) return std::string_view::npos;
  return BodyWalk(false).Feed(text, open + 1);
}

// The text holds \{, \} or \" as this program reads it: only then can
// BibTeX's walk over it end elsewhere.
bool EscapesADelimiter(std::string_view text) {
  for (size_t at = text.find('\\'); at != std::string_view::npos && at + 1 < text.size();
       at = text.find('\\', at + 2)) {
    const char c = text[at + 1];
    if (c == '{' || c == '}' || c == '"') return true;
  }
  return false;
}

// One field as BibTeX reads it: its name, whether its value holds text,
// and the macros its value names.
struct ReadField {
  std::string name;
  bool empty = true;
  std::vector<std::string> macros;
};

// The fields of an entry's text from `from` (just inside its opening
// delimiter, or past the comma after its key), read the way BibTeX reads
// them. Text that is no field is passed over up to the next comma.
std::vector<ReadField> ReadFields(std::string_view t, size_t from) {
  std::vector<ReadField> fields;
  size_t i = from;
  const auto skipToComma = [&] {
    int depth = 0;
    for (; i < t.size(); ++i) {
      const char c = t[i];
      if (c == '{') ++depth;
      else if (c == '}' && depth > 0) --depth;
      else if (depth == 0 && (c == ',' || c == '}' || c == ')')) return;
    }
  };
  for (;;) {
    while (i < t.size() && (IsBlank(t[i]) || t[i] == ',')) ++i;
    if (i >= t.size() || t[i] == '}' || t[i] == ')') break;
    const size_t nameStart = i;
    while (i < t.size() && !EndsName(t[i])) ++i;
    ReadField field;
    field.name = LowerAscii(t.substr(nameStart, i - nameStart));
    i = SkipBlanks(t, i);
    if (field.name.empty() || i >= t.size() || t[i] != '=') {
      if (i == nameStart) ++i;
      skipToComma();
      continue;
    }
    i = SkipBlanks(t, i + 1);
    for (;;) {
      if (i >= t.size()) break;
      const char c = t[i];
      if (c == '{' || c == '"') {
        int depth = c == '{' ? 1 : 0;
        size_t k = i + 1;
        for (;; ++k) {
          while (k < t.size() && !IsValueMark(t[k])) ++k;
          if (k >= t.size()) break;
          if (t[k] == '{') ++depth;
          else if (t[k] == '}') --depth;
          else if (c == '"' && depth == 0) break;
          if (c == '{' && depth == 0) break;
        }
        if (field.empty) {
          const std::string_view inside = t.substr(i + 1, std::min(k, t.size()) - (i + 1));
          field.empty = inside.find_first_not_of(" \t\r\n") == std::string_view::npos;
        }
        i = k + 1;
      } else {
        const size_t start = i;
        while (i < t.size() && !EndsName(t[i])) ++i;
        if (i == start) break;
        const std::string_view word = t.substr(start, i - start);
        field.empty = false;
        if (!(word[0] >= '0' && word[0] <= '9')) field.macros.push_back(LowerAscii(word));
      }
      i = SkipBlanks(t, i);
      if (i < t.size() && t[i] == '#') i = SkipBlanks(t, i + 1);
      else break;
    }
    fields.push_back(std::move(field));
    skipToComma();
  }
  return fields;
}

// Where an entry's fields begin in its text: past the comma after its key,
// or just inside its opening delimiter when it has no key.
size_t FieldsStart(std::string_view t) {
  const size_t open = FindAny(t, "{(");
  if (open == std::string_view::npos) return t.size();
  const size_t stop = FindAny(t, ",=})", open + 1);
  if (stop == std::string_view::npos || t[stop] != ',') return open + 1;
  return stop + 1;
}

// The name an @string item defines, lower case ("" when none).
std::string StringName(std::string_view part) {
  const size_t open = FindAny(part, "{(");
  if (open == std::string_view::npos) return "";
  size_t i = SkipBlanks(part, open + 1);
  const size_t start = i;
  while (i < part.size() && !EndsName(part[i])) ++i;
  return LowerAscii(part.substr(start, i - start));
}

// The key of an item of an undeclared type from its header line.
std::string ItemKey(std::string_view part) {
  const size_t open = FindAny(part, "{(");
  const size_t start = SkipBlanks(part, open + 1);
  size_t end = start;
  while (end < part.size() && part[end] != ',' && part[end] != '}' && part[end] != ')' &&
         !IsBlank(part[end]))
    ++end;
  const std::string_view key = part.substr(start, end - start);
  return key.find('=') == std::string_view::npos ? std::string(key) : "";
}

// The month names that the standard styles define.
bool IsMonthMacro(const std::string& name) {
  static const std::set<std::string> months = {"jan", "feb", "mar", "apr", "may", "jun",
                                               "jul", "aug", "sep", "oct", "nov", "dec"};
  return months.count(name) != 0;
}

// The items BibTeX sees: an item opens a line outside every entry the
// reader finds and outside the body of the item before it (the reader's
// depth walk tells where that body ends), or follows the closing delimiter
// of such an entry or item on its line, as an entry follows another. Its
// opening delimiter may stand on a later line than its "@type", with only
// blank lines between. A @comment has no body for BibTeX.
class ItemTally {
 public:
  // An item found: its type (lower case), its header (the text from the
  // "@", joined to the line of its opening delimiter when that is a later
  // one) and the line of its "@".
  struct Item {
    std::string type;
    std::string header;
    int32_t line = 0;
  };
  using Found = std::function<void(const Item&)>;
  explicit ItemTally(Found found) : found_(std::move(found)) {}

  // The next line; `inEntry`: the reader has an entry open at this line.
  void Line(std::string_view line, int32_t number, bool inEntry) {
    const size_t first = FirstNonBlank(line);
    if (first == line.size()) return;  // blank: nothing to walk, nothing decided
    const auto held = held_;
    held_.on = false;
    if (held.on && OpensBody(line[first])) {
      if (held.reader) {
        // The reader begins its entry with this line.
        open_ = false;
        return;
      }
      if (!inEntry) {
        Start(held.type, held.counted, held.header + std::string(line.substr(first)), held.line,
              line, first);
        return;
      }
    }
    const std::string_view part = HeaderPart(line, number);
    const HeaderOpening opening = part.empty() ? HeaderOpening::kNone : OpeningAt(part);
    if (inEntry || opening == HeaderOpening::kWhole) {
      open_ = false;
      return;
    }
    if (opening == HeaderOpening::kTypeOnly) {
      // The reader may begin an entry here; the walk has nothing to act on.
      held_.on = held_.reader = true;
      return;
    }
    if (open_) {
      const size_t close = walk_.Feed(line);
      if (close != std::string_view::npos) {
        open_ = false;
        Behind(line.substr(close), number, false);
      }
      return;
    }
    At(part, number, false);
  }

  // What follows the closing delimiter of an entry (`ofEntry`: one the
  // reader found) or of an item, on the line numbered `number`.
  void Behind(std::string_view text, int32_t number, bool ofEntry) {
    const size_t k = FirstNonBlank(text);
    if (k < text.size() && text[k] == '@') At(text.substr(k), number, ofEntry);
  }

 private:
  static size_t FirstNonBlank(std::string_view text) {
    size_t k = 0;
    while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
    return k;
  }

  // A text from an "@" where an item may begin; `readerBegins`: where the
  // reader begins an entry that the text opens.
  void At(std::string_view part, int32_t number, bool readerBegins) {
    if (part.empty()) return;
    const HeaderOpening opening = OpeningAt(part);
    if (readerBegins && opening != HeaderOpening::kNone) return;
    // Read as an entry only by BibTeX (behind an item), it is walked over
    // uncounted.
    const bool counted = opening == HeaderOpening::kNone;
    const std::string type = ItemType(part);
    if (!type.empty()) {
      Start(type, counted, std::string(part), number, part, FindAny(part, "{("));
      return;
    }
    const std::string_view name = TypeOnlyName(part);
    if (name.empty()) return;
    held_.on = true;
    held_.reader = false;
    held_.counted = counted;
    held_.type = LowerAscii(name);
    held_.header.assign(part);
    held_.line = number;
  }

  // An item of `type` opens at `open` of `text` (its delimiter); counted
  // unless the program reads it as an entry.
  void Start(const std::string& type, bool counted, std::string header, int32_t number,
             std::string_view text, size_t open) {
    if (counted) found_(Item{type, std::move(header), number});
    if (type == "comment") return;
    walk_ = BodyWalk();
    const size_t close = walk_.Feed(text, open + 1);
    open_ = close == std::string_view::npos;
    if (!open_) Behind(text.substr(close), number, false);
  }

  Found found_;
  bool open_ = false;  // an item's body goes on
  BodyWalk walk_;
  struct {
    bool on = false;      // a "@type" alone waits for the next line that is not blank
    bool reader = false;  // the reader's: it begins an entry when that line opens one
    bool counted = false;
    std::string type, header;
    int32_t line = 0;
  } held_;
};

class Validator {
 public:
  explicit Validator(const ValidateProgress& progress)
      : progress_(progress),
        scan_([this](const EntrySpan& span) { OnEntry(span); }),
        items_([this](const ItemTally::Item& item) { Item(item); }) {}

  void File(const std::string& path, int position, int64_t total) {
    BibReader reader;
    if (const int err = reader.Open(path)) RuntimeError(err);
    position_ = position;
    scan_ = EntryScan([this](const EntrySpan& span) { OnEntry(span); });
    items_ = ItemTally([this](const ItemTally::Item& item) { Item(item); });
    buffer_.clear();
    bufferStart_ = 0;
    std::string_view line;
    int32_t lines = 0;
    while (reader.NextLine(line)) {
      ++lines;
      if (scan_.OpenHeaderLine() == 0) {
        buffer_.clear();
        bufferStart_ = scan_.Bytes();
      }
      const std::string_view withEnd = reader.LastLineWithEnd();
      buffer_.append(withEnd);
      items_.Line(line, lines, scan_.InEntry());
      scan_.Line(withEnd);
      if ((lines & 0xFFFF) == 0 && progress_) progress_(done_ + scan_.Bytes(), total);
    }
    scan_.End();
    done_ += scan_.Bytes();
  }

  Validation Finish() {
    // A macro counts as defined when any of the files defines it.
    std::vector<Problem> kept;
    for (size_t k = 0; k < result_.problems.size(); ++k) {
      const auto use = macroUse_.find(k);
      if (use != macroUse_.end() && (defined_.count(use->second) || IsMonthMacro(use->second)))
        continue;
      kept.push_back(std::move(result_.problems[k]));
    }
    result_.problems = std::move(kept);
    return std::move(result_);
  }

 private:
  // An item BibTeX reads and the program does not: @string names are
  // noted, items of undeclared types reported.
  void Item(const ItemTally::Item& item) {
    if (item.type == "string") {
      const std::string name = StringName(item.header);
      if (!name.empty()) defined_.insert(name);
    } else if (!IsSpecialItem(item.type)) {
      const std::string key = ItemKey(item.header);
      Problem p;
      p.key = key;
      p.text = "@" + item.type + ": type not in the configuration";
      p.headerLine = item.line;
      p.linkPosition = position_;
      result_.problems.push_back(std::move(p));
    }
  }

  void Report(const EntrySpan& span, const std::string& key, std::string text) {
    Problem p;
    p.key = key;
    p.text = std::move(text);
    p.entryNumber = result_.entries;
    p.headerLine = span.headerLine;
    p.headerAt = span.headerAt;
    p.linkPosition = position_;
    result_.problems.push_back(std::move(p));
  }

  void OnEntry(const EntrySpan& span) {
    if (span.closed) items_.Behind(span.after, scan_.LastLine(), true);
    ++result_.entries;
    const std::string key = span.key.label == kUnNamedLabel ? "" : span.key.label;
    const std::string_view text = std::string_view(buffer_).substr(
        static_cast<size_t>(span.start - bufferStart_), static_cast<size_t>(span.end - span.start));
    if (key.empty()) {
      Report(span, key, "entry without a key");
    } else {
      const std::string lower = LowerAscii(key);
      const auto [seen, isNew] = keys_.emplace(lower, std::make_pair(key, result_.entries));
      if (!isNew) {
        const std::string& first = seen->second.first;
        const std::string where = " (entry " + std::to_string(seen->second.second) + ")";
        Report(span, key,
               first == key ? "duplicate key" + where
                            : "key differs only in case from " + first + where);
      }
    }
    if (!span.closed) {
      Report(span, key, "braces or quotes left open");
      return;
    }
    if (EscapesADelimiter(text) && BibtexEnd(text) != text.size()) {
      Report(span, key, "braces or quotes BibTeX reads otherwise (\\{ \\} \\\")");
      return;
    }
    const std::vector<ReadField> fields = ReadFields(text, FieldsStart(text));
    bool crossref = false;
    std::vector<std::string> reported;  // the macros reported for this entry
    for (size_t k = 0; k < fields.size(); ++k) {
      const ReadField& f = fields[k];
      // Reported at its second occurrence only.
      int before = 0;
      for (size_t j = 0; j < k && before < 2; ++j)
        if (fields[j].name == f.name) ++before;
      if (before == 1) Report(span, key, "field " + f.name + " given twice");
      if (f.name == "crossref") crossref = true;
      for (const std::string& m : f.macros)
        if (!defined_.count(m) &&
            std::find(reported.begin(), reported.end(), m) == reported.end()) {
          reported.push_back(m);
          macroUse_[result_.problems.size()] = m;
          Report(span, key, "@string " + m + " used but never defined");
        }
    }
    // Fields that a cross-referenced entry gives are filled in by BibTeX.
    const int type = EntryTypeNumber(span.key.type);
    if (type == 0 || crossref) return;
    std::string missing;
    for (int f : EntryTypes.type[type].fields) {
      if (f <= 0 || f > Fields.count) continue;
      const std::string& name = Fields.decl[f].name;
      bool present = false;
      for (const ReadField& field : fields)
        if (field.name == name && !field.empty) present = true;
      if (!present) missing += (missing.empty() ? "" : ", ") + name;
    }
    if (!missing.empty()) Report(span, key, "missing for " + span.key.type + ": " + missing);
  }

  const ValidateProgress& progress_;
  EntryScan scan_;
  ItemTally items_;
  std::string buffer_;  // the lines of the entry being read, from bufferStart_
  int64_t bufferStart_ = 0;
  int64_t done_ = 0;
  int position_ = 1;
  Validation result_;
  std::unordered_map<std::string, std::pair<std::string, int32_t>> keys_;  // lower case → first
  std::set<std::string> defined_;
  std::unordered_map<size_t, std::string> macroUse_;  // problem index → macro name
};

}  // namespace

std::string ItemType(std::string_view part) {
  if (part.empty() || part[0] != '@') return "";
  size_t i = SkipBlanks(part, 1);
  const size_t start = i;
  while (i < part.size() && !EndsName(part[i])) ++i;
  if (i == start) return "";
  const std::string type = LowerAscii(part.substr(start, i - start));
  i = SkipBlanks(part, i);
  if (i >= part.size() || (part[i] != '{' && part[i] != '(')) return "";
  return type;
}

bool IsSpecialItem(std::string_view type) {
  return type == "string" || type == "preamble" || type == "comment";
}

Validation ValidateFiles(const std::vector<std::string>& paths, const ValidateProgress& progress) {
  int64_t total = 0;
  for (const std::string& path : paths) {
    host::FileStatus status;
    if (host::Stat(path, &status) == 0) total += status.size;
  }
  Validator validator(progress);
  for (size_t k = 0; k < paths.size(); ++k)
    validator.File(paths[k], static_cast<int>(k) + 1, total);
  return validator.Finish();
}

std::map<std::string, int32_t> UndeclaredItems(const std::vector<std::string>& paths) {
  std::map<std::string, int32_t> tally;
  for (const std::string& path : paths) {
    // Most files hold no "@" that may open an undeclared item at all: those
    // are read once at line speed.
    BibReader reader;
    if (const int err = reader.Open(path)) RuntimeError(err);
    std::string_view line;
    bool any = false;
    while (!any && reader.NextLineWith('@', line)) {
      for (size_t at = line.find('@'); !any && at != std::string_view::npos;
           at = line.find('@', at + 1)) {
        const std::string_view part = line.substr(at);
        std::string type = ItemType(part);
        if (type.empty()) type = LowerAscii(TypeOnlyName(part));
        any = !type.empty() && !IsSpecialItem(type) && OpeningAt(part) == HeaderOpening::kNone;
      }
    }
    if (!any) continue;
    // Only the items outside the entries the reader finds count.
    BibReader again;
    if (const int err = again.Open(path)) RuntimeError(err);
    ItemTally items([&tally](const ItemTally::Item& item) {
      if (!IsSpecialItem(item.type)) ++tally[item.type];
    });
    EntryScan scan([&](const EntrySpan& span) {
      if (span.closed) items.Behind(span.after, scan.LastLine(), true);
    });
    int32_t number = 0;
    while (again.NextLine(line)) {
      items.Line(line, ++number, scan.InEntry());
      scan.Line(again.LastLineWithEnd());
    }
    scan.End();
  }
  return tally;
}

}  // namespace kiplex
