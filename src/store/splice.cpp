#include "store/splice.h"

#include <algorithm>
#include <string_view>

#include "bib/line_text.h"
#include "config/parameters.h"
#include "store/line_ends.h"
#include "store/parser.h"
#include "store/write_check.h"
#include "store/writer.h"

namespace kiplex {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// `word` in the letter case `like` shows: all capitals, a capital first, or
// as it is.
std::string CaseLike(const std::string& word, std::string_view like) {
  bool upper = false, lower = false;
  for (char c : like) {
    upper |= c >= 'A' && c <= 'Z';
    lower |= c >= 'a' && c <= 'z';
  }
  std::string out = word;
  if (upper && !lower) {
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  } else if (!like.empty() && like[0] >= 'A' && like[0] <= 'Z' && !out.empty() && out[0] >= 'a' &&
             out[0] <= 'z') {
    out[0] = static_cast<char>(out[0] - 'a' + 'A');
  }
  return out;
}

// A replacement of old bytes [from, to) by `text`.
struct Change {
  int32_t from, to;
  std::string text;
};

// Where each character of a stored value stands in the text it was read
// from: reading joins the lines of a value with one blank, drops the blanks
// at their ends and turns tabs into blanks. A blank of the value covers the
// whole run of white space it stands for. False when the text does not
// read as the value.
bool MapValue(std::string_view raw, std::string_view value, std::vector<int32_t>& from,
              std::vector<int32_t>& to) {
  from.assign(value.size(), 0);
  to.assign(value.size(), 0);
  size_t i = 0, j = 0;
  while (j < value.size()) {
    if (i < raw.size() && (raw[i] == value[j] || (value[j] == ' ' && IsBlank(raw[i])))) {
      from[j] = static_cast<int32_t>(i);
      to[j] = static_cast<int32_t>(i + 1);
      ++i;
      ++j;
    } else if (i < raw.size() && IsSpace(raw[i])) {
      ++i;
    } else if (value[j] == ' ') {
      from[j] = to[j] = static_cast<int32_t>(i);
      ++j;
    } else {
      return false;
    }
  }
  while (i < raw.size() && IsSpace(raw[i])) ++i;
  if (i != raw.size()) return false;
  for (size_t k = 0; k < value.size(); ++k) {
    if (value[k] != ' ') continue;
    while (from[k] > 0 && IsSpace(raw[from[k] - 1])) --from[k];
    while (to[k] < static_cast<int32_t>(raw.size()) && IsSpace(raw[to[k]])) ++to[k];
  }
  return true;
}

// The change that turns `raw` (at `at` in the entry's bytes), read as the
// stored `oldValue`, into one read as `newValue`: only the characters
// between their common beginning and common end are replaced. Without a
// map of the old text the whole of it is replaced.
Change ValueChange(std::string_view raw, int32_t at, std::string_view oldValue,
                   std::string_view newValue) {
  std::vector<int32_t> from, to;
  if (!MapValue(raw, oldValue, from, to))
    return {at, at + static_cast<int32_t>(raw.size()), std::string(newValue)};
  size_t p = 0;
  while (p < oldValue.size() && p < newValue.size() && oldValue[p] == newValue[p]) ++p;
  size_t q = 0;
  while (q < oldValue.size() - p && q < newValue.size() - p &&
         oldValue[oldValue.size() - 1 - q] == newValue[newValue.size() - 1 - q])
    ++q;
  const std::string inserted(newValue.substr(p, newValue.size() - q - p));
  const size_t oldEnd = oldValue.size() - q;
  if (oldEnd == p) {  // nothing of the old value goes: an insertion
    const int32_t where = p > 0 ? to[p - 1] : (oldValue.empty() ? 0 : from[0]);
    return {at + where, at + where, inserted};
  }
  return {at + from[p], at + to[oldEnd - 1], inserted};
}

// The delimiters a value is written with when it gets new ones.
std::string Delimited(const std::string& value, bool hasQuote) {
  if (AllDigits(value)) return value;
  const bool braces = Params.fieldDelimiterBraces || hasQuote;
  return (braces ? "{" : "\"") + value + (braces ? "}" : "\"");
}

// The change of one field's value, read from span `span` as `oldValue`
// (of kind `oldRaw`), to `value` (the slot's value after the balance check
// of `check`) of kind `newRaw`.
Change FieldChange(const Entry& entry, const FieldSpan& span, const std::string& oldValue,
                   bool oldRaw, const std::string& value, bool newRaw, const BalanceCheck& check) {
  const std::string_view raw =
      std::string_view(entry.source).substr(span.valueBegin, span.valueEnd - span.valueBegin);
  const Change whole{span.valueBegin, span.valueEnd, ""};
  if (oldRaw && newRaw)
    return ValueChange(raw, span.valueBegin, std::string_view(oldValue).substr(1),
                       std::string_view(value).substr(1));
  if (newRaw) return {whole.from, whole.to, value.substr(1)};
  const char opener = raw.empty() ? '\0' : raw.front();
  const bool braced = opener == '{' && raw.size() >= 2 && raw.back() == '}';
  const bool quoted = opener == '"' && raw.size() >= 2 && raw.back() == '"';
  if (!oldRaw && (braced || (quoted && !check.hasQuote)))
    return ValueChange(raw.substr(1, raw.size() - 2), span.valueBegin + 1, oldValue, value);
  if (!oldRaw && !braced && !quoted && AllDigits(value)) return {whole.from, whole.to, value};
  return {whole.from, whole.to, Delimited(value, check.hasQuote)};
}

// Where the line holding `at` begins, and where the line it ends ends
// (behind its line end).
int32_t LineStart(const std::string& s, int32_t at) {
  while (at > 0 && s[at - 1] != '\n' && s[at - 1] != '\r') --at;
  return at;
}

// The bytes of a field that goes: the line(s) it stands on when it stands
// alone on them, else the field and its comma.
Change Removal(const std::string& s, const FieldSpan& span) {
  int32_t from = span.nameBegin;
  int32_t to = span.endAt >= 0 && s[span.endAt] == ',' ? span.endAt + 1 : span.valueEnd;
  const int32_t lineFrom = LineStart(s, from);
  bool aloneBefore = true;
  for (int32_t i = lineFrom; i < from; ++i) aloneBefore &= IsBlank(s[i]);
  int32_t lineTo = to;
  while (lineTo < static_cast<int32_t>(s.size()) && IsBlank(s[lineTo])) ++lineTo;
  const bool lineEnds =
      lineTo < static_cast<int32_t>(s.size()) && (s[lineTo] == '\n' || s[lineTo] == '\r');
  if (aloneBefore && lineEnds && lineFrom > 0) {
    if (s[lineTo] == '\r' && lineTo + 1 < static_cast<int32_t>(s.size()) && s[lineTo + 1] == '\n')
      ++lineTo;
    return {lineFrom, lineTo + 1, ""};
  }
  return {from, to, ""};
}

// The new field as the writer writes it: "name = value", its value (checked
// already) wrapped, continuation lines ended by `lineEnd`.
std::string NewFieldText(const Entry& entry, int slot, const std::string& value,
                         const std::string& name, const std::string& equals,
                         const std::string& lineEnd, StoreReporter& reporter) {
  Entry one;
  one.type = entry.type;
  one.label = "x";
  const int s = one.NewSlot();
  one.slotName[s] = name;
  one.slotValue[s] = value;
  one.slotKind[s] = entry.slotKind[slot];
  StringSink sink(lineEnd);
  int32_t chars = 0;
  WriterBuffers buffers;
  WriteEntry(buffers, sink, one, FieldSelection::All(), kWriteBibTeX, chars, reporter);
  // The lines between the header and the closing "}".
  std::string text = sink.text;
  const size_t first = text.find(lineEnd) + lineEnd.size();
  const size_t last = text.rfind(lineEnd, text.size() - lineEnd.size() - 1);
  text = text.substr(first, last - first);
  // "  name = value": the writer's indent and " = " give way to the entry's.
  const size_t valueAt = 2 + name.size() + 3;
  return name + equals + text.substr(std::min(valueAt, text.size()));
}

// The line end the entry's own bytes use (the file's, `fileLineEnd`, when
// it stands on one line).
std::string LineEndOf(const std::string& s, const std::string& fileLineEnd) {
  return std::string(FirstLineEnd(s, fileLineEnd));
}

// The new fields (slots `added`, with their checked values), after the
// last field that stays (or the header when none stays), in its
// indentation and with its blanks around "=".
bool AddNewFields(const Entry& entry, const std::vector<bool>& kept, const std::vector<int>& added,
                  const std::vector<std::string>& values, const std::string& fileLineEnd,
                  StoreReporter& reporter, std::vector<Change>& changes) {
  if (added.empty()) return true;
  const std::string& s = entry.source;
  const std::string lineEnd = LineEndOf(s, fileLineEnd);
  int last = -1;
  for (size_t k = 0; k < kept.size(); ++k)
    if (kept[k]) last = static_cast<int>(k);
  std::string indent = "  ", equals = " = ", nameLike;
  bool ownLine = true, trailingComma = false;
  int32_t at = 0;
  std::string text;
  if (last >= 0) {
    const FieldSpan& a = entry.spans[last];
    const int32_t lineFrom = LineStart(s, a.nameBegin);
    ownLine = lineFrom > 0;
    for (int32_t i = lineFrom; i < a.nameBegin; ++i) ownLine &= IsBlank(s[i]);
    if (ownLine) indent = s.substr(lineFrom, a.nameBegin - lineFrom);
    const std::string between = s.substr(a.nameEnd, a.valueBegin - a.nameEnd);
    if (between.find_first_of("\r\n") == std::string::npos &&
        between.find('=') != std::string::npos)
      equals = between;
    nameLike = s.substr(a.nameBegin, a.nameEnd - a.nameBegin);
    if (a.endAt >= 0 && s[a.endAt] == ',') {
      at = a.endAt + 1;
      trailingComma = static_cast<size_t>(last) + 1 == entry.spans.size();
    } else {
      at = a.valueEnd;
      text = ",";
    }
  } else {
    if (entry.keyEnd <= 0 || entry.keyEnd > static_cast<int32_t>(s.size())) return false;
    int32_t c = entry.keyEnd;
    while (c < static_cast<int32_t>(s.size()) && IsBlank(s[c])) ++c;
    if (c < static_cast<int32_t>(s.size()) && s[c] == ',') {
      at = c + 1;
    } else {
      at = entry.keyEnd;
      text = ",";
    }
  }
  for (size_t n = 0; n < added.size(); ++n) {
    const int slot = added[n];
    if (n > 0) text += ",";
    text += ownLine ? lineEnd + indent : std::string(" ");
    const std::string name =
        nameLike.empty() ? entry.slotName[slot] : CaseLike(entry.slotName[slot], nameLike);
    text += NewFieldText(entry, slot, values[n], name, equals, lineEnd, reporter);
  }
  if (trailingComma) text += ",";
  changes.push_back({at, at, text});
  return true;
}

// The fields of an entry as reading sees them, in order: name in lower
// case, value and kind.
struct FieldSeen {
  std::string name, value;
  bool raw;
  bool operator==(const FieldSeen& o) const {
    return name == o.name && value == o.value && raw == o.raw;
  }
};

}  // namespace

bool SpliceEntry(const Entry& entry, const std::string& fileLineEnd, StoreReporter& reporter,
                 std::string& text, std::vector<ByteEdit>& edits) {
  if (!entry.sourceWhole || entry.source.empty()) return false;
  const std::string& s = entry.source;
  Entry old;
  if (!ParseEntryText(s, old) || !old.sourceWhole || old.spans.size() != entry.spans.size() ||
      old.slotCount != static_cast<int>(entry.spans.size()))
    return false;
  for (size_t k = 0; k < old.spans.size(); ++k)
    if (old.spans[k].valueBegin != entry.spans[k].valueBegin ||
        old.spans[k].valueEnd != entry.spans[k].valueEnd)
      return false;

  std::vector<Change> changes;
  const std::string_view typeText(s.data() + entry.typeBegin, entry.typeEnd - entry.typeBegin);
  if (LowerAscii(typeText) != entry.type)
    changes.push_back({entry.typeBegin, entry.typeEnd, CaseLike(entry.type, typeText)});
  const std::string label = entry.label == kUnNamedLabel ? "" : entry.label;
  if (s.compare(entry.keyBegin, entry.keyEnd - entry.keyBegin, label) != 0) {
    if (entry.keyBegin == entry.keyEnd && !label.empty()) return false;  // a header without a key
    changes.push_back({entry.keyBegin, entry.keyEnd, label});
  }

  // Each slot's value as it is to be written: a changed or new one after
  // the balance check.
  std::vector<std::string> values(entry.slotCount + 1);
  std::vector<bool> kept(entry.spans.size(), false);
  std::vector<int> added, bySpan(entry.spans.size(), 0);
  std::vector<std::string> addedValues;
  for (int slot = 1; slot <= entry.slotCount; ++slot) {
    values[slot] = entry.slotValue[slot];
    const int32_t k = entry.slotSpan[slot];
    if (k >= static_cast<int32_t>(kept.size()) || (k >= 0 && kept[k])) return false;
    const bool changed =
        k < 0 || (entry.slotEdited[slot] && (entry.slotValue[slot] != old.slotValue[k + 1] ||
                                             entry.IsRaw(slot) != old.IsRaw(k + 1)));
    if (!changed) {
      kept[k] = true;
      bySpan[k] = slot;
      continue;
    }
    const BalanceCheck check = BalanceForWriting(values[slot], entry.IsRaw(slot), reporter);
    if (k < 0) {
      added.push_back(slot);
      addedValues.push_back(values[slot]);
      continue;
    }
    if (LowerName(entry, slot) != LowerName(old, k + 1)) return false;
    kept[k] = true;
    bySpan[k] = slot;
    changes.push_back(FieldChange(entry, entry.spans[k], old.slotValue[k + 1], old.IsRaw(k + 1),
                                  values[slot], entry.IsRaw(slot), check));
  }
  std::vector<FieldSeen> expected;
  for (size_t k = 0; k < kept.size(); ++k) {
    if (!kept[k]) {
      changes.push_back(Removal(s, entry.spans[k]));
      continue;
    }
    const int slot = bySpan[k];
    expected.push_back({LowerName(entry, slot), values[slot], entry.IsRaw(slot)});
  }
  if (!AddNewFields(entry, kept, added, addedValues, fileLineEnd, reporter, changes)) return false;
  for (int slot : added)
    expected.push_back({LowerName(entry, slot), values[slot], entry.IsRaw(slot)});

  std::stable_sort(changes.begin(), changes.end(),
                   [](const Change& a, const Change& b) { return a.from < b.from; });
  text.clear();
  edits.clear();
  int32_t done = 0;
  for (const Change& c : changes) {
    if (c.from < done || c.to < c.from || c.to > static_cast<int32_t>(s.size())) return false;
    text.append(s, done, c.from - done);
    const int32_t newFrom = static_cast<int32_t>(text.size());
    text += c.text;
    edits.push_back({c.from, c.to, newFrom, static_cast<int32_t>(text.size())});
    done = c.to;
  }
  text.append(s, done, std::string::npos);

  // The text must read back as the entry: its type, key, fields in order
  // and the text in it that is no field.
  Entry back;
  if (!ParseEntryText(text, back) || !back.sourceWhole || back.source != text ||
      back.type != entry.type || back.label != entry.label || back.extraText != entry.extraText ||
      back.slotCount != static_cast<int>(expected.size()))
    return false;
  for (int slot = 1; slot <= back.slotCount; ++slot)
    if (!(FieldSeen{LowerName(back, slot), back.slotValue[slot], back.IsRaw(slot)} ==
          expected[slot - 1]))
      return false;
  return true;
}

bool RebaseEntry(const Entry& entry, const std::string& bytes, Entry& rebased) {
  Entry read;
  if (!entry.sourceWhole || !ParseEntryText(bytes, read) || !read.sourceWhole ||
      read.spans.size() != entry.spans.size() ||
      read.slotCount != static_cast<int>(read.spans.size()))
    return false;
  Entry original;
  if (!ParseEntryText(entry.source, original) || original.slotCount != read.slotCount) return false;
  for (int s = 1; s <= read.slotCount; ++s)
    if (read.slotName[s] != original.slotName[s] || read.slotValue[s] != original.slotValue[s] ||
        read.slotKind[s] != original.slotKind[s])
      return false;
  rebased = entry;
  rebased.source = read.source;
  rebased.spans = read.spans;
  rebased.typeBegin = read.typeBegin;
  rebased.typeEnd = read.typeEnd;
  rebased.keyBegin = read.keyBegin;
  rebased.keyEnd = read.keyEnd;
  return true;
}

bool SameOutsideEdits(const std::string& before, const std::string& after,
                      const std::vector<ByteEdit>& edits) {
  int32_t oldAt = 0, newAt = 0;
  for (const ByteEdit& e : edits) {
    if (e.from - oldAt != e.newFrom - newAt ||
        before.compare(oldAt, e.from - oldAt, after, newAt, e.newFrom - newAt) != 0)
      return false;
    oldAt = e.to;
    newAt = e.newTo;
  }
  return before.size() - oldAt == after.size() - newAt &&
         before.compare(oldAt, std::string::npos, after, newAt, std::string::npos) == 0;
}

}  // namespace kiplex
