#include "store/parser.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "bib/escape.h"
#include "bib/fields.h"
#include "bib/line_text.h"
#include "config/parameters.h"
#include "store/entry_extent.h"
#include "store/line_ends.h"
#include "store/scanner.h"
#include "store/store.h"

namespace kiplex {

namespace {

void TrimRight(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

bool RestEmpty(ParserBuffers& B) { return B.at >= B.text.size(); }
bool LinesLeft(ParserBuffers& B) { return B.next < B.used; }

// Skips blanks, and commas too when asked.
void SkipLeading(ParserBuffers& B, bool commas) {
  while (B.at < B.text.size() && (B.text[B.at] == ' ' || (commas && B.text[B.at] == ','))) ++B.at;
}

// Replaces the working text by the entry's next line.
void FetchLine(ParserBuffers& B) {
  B.text.clear();
  B.at = 0;
  if (!LinesLeft(B)) {
    B.textAt = static_cast<int32_t>(B.entry->source.size());
    return;
  }
  B.textAt = B.lineAt[B.next];
  B.text.swap(B.lines[B.next++]);
}

std::string_view Trimmed(std::string_view line) {
  size_t first = 0, last = line.size();
  while (first < last && (line[first] == ' ' || line[first] == '\t')) ++first;
  while (last > first && (line[last - 1] == ' ' || line[last - 1] == '\t')) --last;
  return line.substr(first, last - first);
}

// A piece of the entry's body, cleaned, as a line of its own (none when it
// is empty); `at` is where the piece stands in the entry's own bytes.
void TakeBodyPart(ParserBuffers& B, std::string_view raw, size_t at) {
  const std::string_view part = Trimmed(raw);
  if (part.empty()) return;
  if (B.used == B.lines.size()) {
    B.lines.emplace_back();
    B.lineAt.emplace_back();
  }
  B.lineAt[B.used] = static_cast<int32_t>(at + static_cast<size_t>(part.data() - raw.data()));
  CleanLine(part, B.lines[B.used++]);
}

// The line just read begins an entry; `line` is set again, since looking
// ahead may move the reading's buffer.
bool BeginsEntryAhead(Store& store, std::string_view& line) {
  return BeginsEntry(line, store.reader.LineCount(),
                     [&] { return store.reader.NextNonBlank(&line); });
}

// The rest of an entry's bytes at once, for a reading of its bytes alone,
// when the reading's buffer already holds them up to the end of the line
// that closes it: the walk goes on over those lines in one piece. Taken
// only where reading them line by line could not come out otherwise: no
// line holds an "@" (so none begins an entry) or a CR (so each ends in an
// LF alone). The bytes go on `source` behind `lineEnd`, the rest of the
// closing line into `after`; false, with nothing read, otherwise.
bool TakeBufferedBody(BibReader& reader, const BodyWalk& walk, std::string_view lineEnd,
                      std::string& source, std::string& after) {
  const std::string_view ahead = reader.Buffered();
  // The walk need not go past the first "@": the entry must end before it.
  const size_t mark = ahead.find('@');
  BodyWalk rest = walk;
  const size_t close = rest.Feed(ahead.substr(0, mark));
  if (close == std::string_view::npos) return false;
  const size_t end = ahead.find('\n', close);
  if (end == std::string_view::npos || (mark != std::string_view::npos && mark < end)) return false;
  const std::string_view lines = ahead.substr(0, end + 1);
  if (lines.find('\r') != std::string_view::npos) return false;
  source.append(lineEnd);
  source.append(ahead.substr(0, close));
  after.assign(ahead.substr(close, end - close));
  reader.TakeLines(lines.size(),
                   static_cast<int32_t>(CountLineEnds(lines.data(), lines.size(), ' ')));
  return true;
}

// Where a place of the header text stands in the entry's own bytes.
size_t SourceAt(const ParserBuffers& B, size_t headerAt) {
  size_t sourceAt = headerAt;
  for (const auto& [inHeader, inSource] : B.pieces)
    if (headerAt >= inHeader) sourceAt = inSource + (headerAt - inHeader);
  return sourceAt;
}

// Reads the entry's body from `bodyStart` of the header text on, line by
// line, to its closing delimiter, or (left open) up to the next line that
// begins an entry or the file's end: the body's lines are gathered, and
// what follows the end on its line is kept in B.after.
// The entry's own bytes gather in entry.source: the header line as read
// (`rawHeader`, which `header` equals up to its end) with the file's line end,
// then each line with its own end, up to the closing delimiter. Without
// `takeLines` only the bytes gather: the body's lines are not cleaned.
void GatherBody(Store& store, const std::string& header, std::string_view rawHeader,
                size_t bodyStart, bool takeLines = true) {
  ParserBuffers& B = store.parseBuffers;
  B.used = 0;
  B.next = 0;
  B.after.clear();
  std::string& source = B.entry->source;
  BodyWalk walk;
  size_t close = walk.Feed(header, bodyStart);
  if (close != std::string::npos) {
    source.assign(rawHeader);
    source.append(B.joined);
    source.resize(SourceAt(B, close));
    B.entry->sourceWhole = true;
    if (takeLines)
      TakeBodyPart(B, std::string_view(header).substr(bodyStart, close - bodyStart),
                   SourceAt(B, bodyStart));
    B.after.assign(header, close, std::string::npos);
    return;
  }
  source.assign(rawHeader);
  source.append(B.joined);
  const size_t from = std::min(bodyStart, header.size());
  if (takeLines) TakeBodyPart(B, std::string_view(header).substr(from), SourceAt(B, from));
  // The end of the line before (the header's is the file's own convention).
  std::string_view lineEnd = B.joined.empty() ? store.reader.LineEnd() : B.joinedEnd;
  if (!takeLines && TakeBufferedBody(store.reader, walk, lineEnd, source, B.after)) {
    B.entry->sourceWhole = true;
    return;
  }
  std::string_view raw;
  while (store.reader.NextLine(raw)) {
    if (BeginsEntryAhead(store, raw)) {
      store.reader.UnreadLine();
      return;
    }
    source.append(lineEnd);
    const size_t at = source.size();
    close = walk.Feed(raw);
    if (close == std::string_view::npos) {
      source.append(raw);
      lineEnd = FirstLineEnd(store.reader.LastLineWithEnd().substr(raw.size()));
      if (takeLines) TakeBodyPart(B, raw, at);
      continue;
    }
    source.append(raw.substr(0, close));
    B.entry->sourceWhole = true;
    if (takeLines) TakeBodyPart(B, raw.substr(0, close), at);
    B.after.assign(raw.substr(close));
    return;
  }
}

// Every character is a decimal digit (the last may be a blank).
bool DigitsWithTrailingBlank(const std::string& s) {
  if (s.empty()) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (!(s[i] >= '0' && s[i] <= '9') && !(i + 1 == s.size() && s[i] == ' ' && i > 0)) return false;
  return true;
}

// The field number of a name met in an entry (in lower case): that of the
// declared field of this name, else 0. The entry keeps the name in its slot
// either way; the field table is never changed by reading.
int FieldOfName(const std::string& name) {
  if (name.empty()) return 0;
  for (int i = 1; i <= Fields.count; ++i) {
    const std::string& declared = Fields.decl[i].name;
    if (declared.size() == name.size() && declared[0] == name[0] && declared == name) return i;
  }
  return 0;
}

// The state of the walk over a value's characters.
struct ValueWalk {
  int depth = 0;
  char closer = '\0';
  bool delimitedSeen = false, bareSeen = false;
  bool ended = false;  // the field has ended
};

bool Escapable(char c) { return c == '\\' || c == '{' || c == '}' || c == '%' || c == '"'; }

// The characters that matter inside a delimited part of a value.
struct GroupMarks {
  bool mark[256] = {};
  constexpr GroupMarks() : mark() {
    mark[static_cast<unsigned char>('{')] = mark[static_cast<unsigned char>('}')] = true;
    mark[static_cast<unsigned char>('"')] = mark[static_cast<unsigned char>('\\')] = true;
  }
};
constexpr GroupMarks kGroupMarks;

// Whether one of the 16 bytes from `p` matters inside a delimited part (a
// fixed-length loop the compiler turns into vector compares).
bool HasGroupMark16(const char* p) {
  unsigned char found = 0;
  for (int k = 0; k < 16; ++k) {
    const char c = p[k];
    found |= static_cast<unsigned char>((c == '{') | (c == '}') | (c == '"') | (c == '\\'));
  }
  return found != 0;
}

// Walks `t` from `i` with the depth rules of a value, to the character that
// ends the field (`ended` set) or the end of the text; returns where it
// stopped. A backslash and the character it escapes are passed over as one,
// so a line walks the same as it stands in the file and with its escapes
// hidden. (The state is held in locals while walking: the compiler cannot
// tell the walk from the text it reads.)
size_t WalkValue(std::string_view t, size_t i, ValueWalk& w) {
  int depth = w.depth;
  char closer = w.closer;
  bool delimitedSeen = w.delimitedSeen, bareSeen = w.bareSeen, ended = false;
  const char* s = t.data();
  const size_t n = t.size();
  for (; i < n; ++i) {
    if (depth > 0) {  // most of a value: text inside a delimited part
      while (i + 16 <= n && !HasGroupMark16(s + i)) i += 16;
      while (i < n && !kGroupMarks.mark[static_cast<unsigned char>(s[i])]) ++i;
      if (i == n) break;
    }
    const char c = s[i];
    if (c == '\\' && i + 1 < n && Escapable(s[i + 1])) {
      if (depth == 0) bareSeen = true;
      ++i;
    } else if (depth > 0) {
      if (c == '{') ++depth;
      else if (depth == 1 && c == closer) --depth;
      else if (c == '}') --depth;
    } else if (c == '{' || c == '"') {
      ++depth;
      delimitedSeen = true;
      closer = c == '{' ? '}' : '"';
    } else if (c == ',') {
      ended = true;
      break;
    } else if (c == ')' || c == '}') {
      --depth;
      ended = true;
      break;
    } else if (c != ' ' && c != '\t') {
      bareSeen = true;
    }
  }
  w = ValueWalk{depth, closer, delimitedSeen, bareSeen, ended};
  return i;
}

// Parses one "name = value" whose "=" stands at `eq` of the working text;
// leaves in `depth` -1 when the value closed the entry. Unless `kept` holds
// the field, the value is walked over but not stored. Of two fields of one
// name the first keeps the field's number.
void ParseField(ParserBuffers& B, Entry& entry, size_t eq, const FieldSet* kept, int& depth) {
  const int slot = entry.NewSlot();
  std::string& name = entry.slotName[slot];
  name.assign(B.text, B.at, eq - B.at);
  TrimRight(name);
  FieldSpan span;
  span.nameBegin = B.textAt + static_cast<int32_t>(B.at);
  span.nameEnd = span.nameBegin + static_cast<int32_t>(name.size());
  entry.slotSpan[slot] = static_cast<int32_t>(entry.spans.size());
  const int field = FieldOfName(LowerAscii(name));
  if (field && entry.slotOf[field] == 0) entry.slotOf[field] = slot;
  const bool keep = !kept || (field && kept->test(static_cast<size_t>(field)));

  B.at = eq + 1;
  SkipLeading(B, false);
  if (RestEmpty(B)) FetchLine(B);
  SkipLeading(B, false);

  span.valueBegin = B.textAt + static_cast<int32_t>(B.at);
  const char first = RestEmpty(B) ? '\0' : B.text[B.at];
  char opener = '\0';
  ValueWalk walk;
  if (first == '{' || first == '"') {
    opener = first;
    walk.closer = first == '{' ? '}' : '"';
    walk.depth = 1;
    walk.delimitedSeen = true;
    ++B.at;
  } else if (first != '\0' && first != ' ') {
    walk.bareSeen = true;
  }

  // The parts of the lines are gathered straight into the slot; escapes are
  // put back once the value is whole (a part never ends inside an escape).
  std::string& stored = entry.slotValue[slot];
  for (;;) {
    if (RestEmpty(B)) {
      if (!LinesLeft(B)) break;
      FetchLine(B);
    }
    const size_t stop = WalkValue(B.text, B.at, walk);
    if (keep) {
      const size_t partStart = stored.size();
      stored.append(B.text, B.at, stop - B.at);
      while (stored.size() > partStart && stored.back() == ' ') stored.pop_back();
    }
    B.at = walk.ended ? stop + 1 : B.text.size();
    if (walk.ended) {
      span.endAt = B.textAt + static_cast<int32_t>(stop);
      break;
    }
    if (keep) stored += ' ';
  }
  // The value's end stays within the bytes gathered.
  const std::string& source = entry.source;
  const int32_t size = static_cast<int32_t>(source.size());
  span.valueEnd = span.endAt >= 0 ? std::min(span.endAt, size) : size;
  while (span.valueEnd > std::max(span.valueBegin, 0) &&
         std::string_view(" \t\r\n").find(source[span.valueEnd - 1]) != std::string_view::npos)
    --span.valueEnd;
  entry.spans.push_back(span);
  depth = walk.depth;
  if (!keep) {
    stored.clear();
    return;
  }
  DecodeEscapes(stored);

  entry.slotKind[slot] = ValueKind::kDelimited;
  if (opener != '\0') {
    if (walk.bareSeen) {
      const char mark[] = {'@', opener};
      stored.insert(0, mark, 2);
      entry.slotKind[slot] = ValueKind::kRaw;
    } else {
      const size_t close = stored.rfind(opener == '{' ? '}' : '"');
      if (close != std::string::npos) stored.erase(close);
    }
  } else if (walk.bareSeen && (walk.delimitedSeen || !DigitsWithTrailingBlank(stored))) {
    stored.insert(0, 1, '@');
    entry.slotKind[slot] = ValueKind::kRaw;
  }
  if (!stored.empty() && stored.back() == ' ') stored.pop_back();
}

// The depth walk over the working text from `from`: braces nest, a double
// quote at the entry's own level opens a group that the next one closes.
// Returns where the first of `stops` stands at the entry's own level, the
// text's size when none does; `depth` and `closer` carry an open group on.
size_t NextAtOwnLevel(const std::string& t, size_t from, std::string_view stops, int& depth,
                      char& closer) {
  for (size_t i = from; i < t.size(); ++i) {
    const char c = t[i];
    if (depth > 0) {
      if (c == '{') ++depth;
      else if (depth == 1 && c == closer) --depth;
      else if (c == '}') --depth;
    } else if (stops.find(c) != std::string_view::npos) {
      return i;
    } else if (c == '{' || c == '"') {
      depth = 1;
      closer = c == '{' ? '}' : '"';
    }
  }
  return t.size();
}

// Where the piece of the working text from B.at that is no field ends: at
// a "," or the entry's closing delimiter at the entry's own level (`closes`
// set), or with the line. `depth` carries an open group to the next line.
size_t EndOfText(ParserBuffers& B, int& depth, char& closer, bool& closes) {
  const size_t end = NextAtOwnLevel(B.text, B.at, ",})", depth, closer);
  closes = end < B.text.size() && B.text[end] != ',';
  return end;
}

// The first "=" at the entry's own level before a "," or the closing
// delimiter there; npos when the working text holds no field name there.
size_t FieldEquals(ParserBuffers& B) {
  int depth = 0;
  char closer = '\0';
  const size_t at = NextAtOwnLevel(B.text, B.at, "=,})", depth, closer);
  return at < B.text.size() && B.text[at] == '=' ? at : std::string::npos;
}

// Keeps a piece of text that is no field, as read.
void KeepText(Entry& entry, std::string_view piece) {
  std::string text(Trimmed(piece));
  DecodeEscapes(text);
  if (!text.empty()) entry.extraText.push_back(std::move(text));
}

// The fields of the gathered body, and the text in it that is no field.
void ParseBody(ParserBuffers& B, Entry& entry, const FieldSet* kept) {
  FetchLine(B);
  int textDepth = 0;  // a group opened in text that is no field
  char textCloser = '\0';
  for (;;) {
    if (textDepth > 0) {
      // The text goes on to where its group closes.
      bool closes = false;
      const size_t end = EndOfText(B, textDepth, textCloser, closes);
      KeepText(entry, std::string_view(B.text).substr(B.at, end - B.at));
      B.at = end;
      if (textDepth > 0) {
        if (!LinesLeft(B)) break;
        FetchLine(B);
        continue;
      }
      if (closes) break;
    }
    SkipLeading(B, true);
    if (RestEmpty(B)) {
      if (!LinesLeft(B)) break;
      FetchLine(B);
      continue;
    }
    const size_t eq = FieldEquals(B);
    if (eq != std::string::npos) {
      int depth = 0;
      ParseField(B, entry, eq, kept, depth);
      if (depth < 0) break;
      continue;
    }
    bool closes = false;
    const size_t end = EndOfText(B, textDepth, textCloser, closes);
    KeepText(entry, std::string_view(B.text).substr(B.at, end - B.at));
    B.at = end;
    if (closes) break;
  }
  // Whatever is left inside the entry is kept as text.
  if (B.at < B.text.size()) {
    std::string_view rest = std::string_view(B.text).substr(B.at);
    if (!rest.empty() && (rest[0] == '}' || rest[0] == ')')) rest.remove_prefix(1);
    KeepText(entry, rest);
  }
  while (LinesLeft(B)) {
    FetchLine(B);
    KeepText(entry, B.text);
  }
}

// The key goes on on the next line that is not empty, unless that line
// begins an entry: it is joined to the header. The lines it passes and
// takes are kept as they stand (ParserBuffers::joined).
void TakeKeyContinuation(Store& store, std::string& header, std::string_view rawHeader,
                         bool withFields) {
  ParserBuffers& B = store.parseBuffers;
  std::string_view raw;
  while (store.reader.NextLine(raw)) {
    if (BeginsEntryAhead(store, raw)) {
      store.reader.UnreadLine();
      return;
    }
    B.joined.append(B.joined.empty() ? store.reader.LineEnd() : B.joinedEnd);
    B.joinedEnd = FirstLineEnd(store.reader.LastLineWithEnd().substr(raw.size()));
    const std::string_view part = Trimmed(raw);
    const size_t at =
        rawHeader.size() + B.joined.size() + static_cast<size_t>(part.data() - raw.data());
    B.joined.append(raw);
    if (part.empty()) continue;
    if (!withFields) LineOfUnreadEntry(store, part);
    B.pieces.emplace_back(header.size(), at);
    for (char c : part) header += c == '\t' ? ' ' : c;
    return;
  }
}

// Where the type and the key stand in the entry's own bytes; false when
// they are not found there as the header was read.
bool FindHeaderSpans(Entry& entry, size_t bodyStart) {
  const std::string& t = entry.source;
  // Line ends stand between the parts of a header that takes later lines.
  const auto blank = [&t](size_t i) {
    return i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\r' || t[i] == '\n');
  };
  size_t i = 1;
  while (blank(i)) ++i;
  entry.typeBegin = static_cast<int32_t>(i);
  while (i < t.size() && t[i] != '{' && t[i] != '(' && !blank(i)) ++i;
  entry.typeEnd = static_cast<int32_t>(i);
  while (blank(i)) ++i;
  if (i >= t.size() || bodyStart <= i || bodyStart > t.size()) return false;
  // Without a key the body begins right behind the opening delimiter.
  size_t keyFrom = i + 1, keyTo = t[bodyStart - 1] == ',' ? bodyStart - 1 : bodyStart;
  while (keyFrom < keyTo && blank(keyFrom)) ++keyFrom;
  while (keyTo > keyFrom && blank(keyTo - 1)) --keyTo;
  entry.keyBegin = static_cast<int32_t>(keyFrom);
  entry.keyEnd = static_cast<int32_t>(keyTo);
  const std::string key = t.substr(keyFrom, keyTo - keyFrom);
  const std::string label = key.empty() ? kUnNamedLabel : key;
  return LowerAscii(t.substr(entry.typeBegin, entry.typeEnd - entry.typeBegin)) == entry.type &&
         label == entry.label;
}

// The header line as it is taken apart: tabs as blanks, no blanks at the end.
void CleanHeaderInto(const std::string& headerLine, std::string& h) {
  h = headerLine;
  for (char& c : h)
    if (c == '\t') c = ' ';
  TrimRight(h);
}

// The entry's state before its body is read: no fields, no text, its own
// bytes not yet whole.
void StartBody(Store& store, Entry& entry) {
  ParserBuffers& B = store.parseBuffers;
  FieldsWereRead(store);
  entry.slotCount = 0;
  for (int& s : entry.slotOf) s = 0;
  entry.extraText.clear();
  entry.spans.clear();
  entry.sourceWhole = false;
  B.entry = &entry;
}

void Parse(Store& store, Entry& entry, const std::string& headerLine, bool withFields,
           const FieldSet* kept) {
  ParserBuffers& B = store.parseBuffers;
  std::string& h = B.header;
  CleanHeaderInto(headerLine, h);
  if (Params.alwaysReadFields) withFields = true;
  B.joined.clear();
  B.pieces.clear();
  // A header of "@type" alone takes its opening delimiter from the next
  // line that is not blank, then its key as any other header does.
  if (FindAny(h, "{(") == std::string::npos) TakeKeyContinuation(store, h, headerLine, withFields);
  if (KeyContinues(h)) TakeKeyContinuation(store, h, headerLine, withFields);
  const HeaderSplit split = SplitHeader(h);
  entry.type = split.key.type;
  entry.label = split.key.label;
  if (!withFields) return;

  StartBody(store, entry);
  GatherBody(store, h, headerLine, split.bodyStart);
  ParseBody(B, entry, kept);
  // The body's places in the entry's bytes hold when its text in the header
  // stands in one piece there: from the last line the header took on.
  const bool bodyInOnePiece = B.pieces.empty() || split.bodyStart >= B.pieces.back().first;
  if (!bodyInOnePiece || !FindHeaderSpans(entry, SourceAt(B, split.bodyStart)))
    entry.sourceWhole = false;
  store.remainder.assign(Trimmed(B.after));
}

}  // namespace

void ParseEntry(Store& store, Entry& entry, const std::string& headerLine, bool withFields) {
  Parse(store, entry, headerLine, withFields, nullptr);
}

void ParseEntryKeeping(Store& store, Entry& entry, const std::string& headerLine,
                       const FieldSet& kept) {
  Parse(store, entry, headerLine, true, &kept);
}

bool ReadEntryBytes(Store& store, Entry& entry) {
  ParserBuffers& B = store.parseBuffers;
  if (!store.unread.pending || store.unread.generation != store.reader.Generation()) return false;
  const BibReader::Place afterHeader = store.unread.afterHeader;
  const std::string header = store.unread.header;
  // A key that went on on the next line has moved the reading past it.
  if (store.reader.Here().offset != afterHeader.offset) store.reader.ReturnTo(afterHeader);
  std::string& h = B.header;
  CleanHeaderInto(header, h);
  B.joined.clear();
  B.pieces.clear();
  if (!KeyContinues(h)) {
    const HeaderSplit split = SplitHeader(h);
    entry.type = split.key.type;
    entry.label = split.key.label;
    StartBody(store, entry);
    GatherBody(store, h, header, split.bodyStart, false);
    if (entry.sourceWhole && FindHeaderSpans(entry, split.bodyStart)) {
      store.remainder.assign(Trimmed(B.after));
      return true;
    }
    store.reader.ReturnTo(afterHeader);
  }
  Parse(store, entry, header, true, nullptr);
  return false;
}

bool ParseEntryText(std::string_view text, Entry& entry) {
  Store store;
  store.reader.OpenText(text);
  std::string_view first;
  if (!store.reader.NextLine(first)) return false;
  const std::string header(Trimmed(first).data(), first.end());
  if (header.empty() || header[0] != '@') return false;
  Parse(store, entry, header, true, nullptr);
  return true;
}

}  // namespace kiplex
