#include "store/parser.h"

#include "bib/fields.h"
#include "bib/line_text.h"
#include "config/parameters.h"
#include "bib/escape.h"
#include "store/scanner.h"
#include "store/store.h"

namespace kiplex {

namespace {

constexpr size_t kMaxFieldNameLength = 40;

// Buffers reused from entry to entry, so that parsing does not allocate.
struct ParserBuffers {
  std::string header;  // the header line being taken apart
  std::string text;    // the working text (escapes hidden)
  size_t at = 0;       // where the unread part of `text` starts
};
ParserBuffers B;

void TrimRight(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

bool RestEmpty() { return B.at >= B.text.size(); }

// Skips blanks, and commas too when asked.
void SkipLeading(bool commas) {
  while (B.at < B.text.size() && (B.text[B.at] == ' ' || (commas && B.text[B.at] == ','))) ++B.at;
}

// Replaces the working text by the next content line.
void FetchLine(Store& store) {
  B.text.clear();
  B.at = 0;
  ReadContentLine(store, B.text);
}

void AssignWithoutBlanks(std::string& out, std::string_view in, bool lower) {
  out.clear();
  for (char c : in)
    if (c != ' ') out += lower ? LowerAscii(c) : c;
}

// Every character is a decimal digit (the last may be a blank).
bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (!(s[i] >= '0' && s[i] <= '9') && !(i + 1 == s.size() && s[i] == ' ' && i > 0)) return false;
  return true;
}

// The field number of a name met in an entry; an unknown name joins the
// field table while there is room (and it fits the table), else 0.
int FieldOfName(const std::string& name) {
  for (int i = 1; i <= Fields.count; ++i) {
    const std::string& declared = Fields.decl[i].name;
    if (declared.size() == name.size() && declared[0] == name[0] && declared == name) return i;
  }
  if (name.empty() || name.size() > kMaxFieldNameLength || Fields.count >= kMaxFields) return 0;
  ++Fields.count;
  Fields.decl[Fields.count] = FieldDecl{name, false, false};
  return Fields.count;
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

// Passes over the lines of a value that is not kept as they stand in the
// file, without cleaning or copying them; the line on which the value ends
// becomes the working text, standing after the end.
void SkipValueLines(Store& store, ValueWalk& walk) {
  std::string_view line;
  while (NextContentLine(store, line)) {
    const size_t stop = WalkValue(line, 0, walk);
    if (walk.ended) {
      CleanLine(line, B.text);
      B.at = stop + 1;
      return;
    }
  }
  B.text.clear();
  B.at = 0;
}

// Parses one "name = value" whose "=" stands at `eq` of the working text;
// leaves in `depth` -1 when the value closed the entry. Unless `kept` holds
// the field, the value is walked over but not stored.
void ParseField(Store& store, Entry& entry, size_t eq, const FieldSet* kept, int& depth) {
  const int slot = entry.NewSlot();
  std::string& name = entry.slotName[slot];
  name.assign(B.text, B.at, eq - B.at);
  TrimRight(name);
  for (char& c : name) c = LowerAscii(c);
  const int field = FieldOfName(name);
  if (field) entry.slotOf[field] = slot;
  const bool keep = !kept || (field && kept->test(static_cast<size_t>(field)));

  B.at = eq + 1;
  SkipLeading(false);
  if (RestEmpty()) FetchLine(store);
  SkipLeading(false);

  const char first = RestEmpty() ? '\0' : B.text[B.at];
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
    if (RestEmpty()) {
      if (store.reader.AtEnd()) break;
      if (!keep) {
        SkipValueLines(store, walk);
        break;
      }
      FetchLine(store);
      if (RestEmpty()) break;
    }
    const size_t stop = WalkValue(B.text, B.at, walk);
    if (keep) {
      const size_t partStart = stored.size();
      stored.append(B.text, B.at, stop - B.at);
      while (stored.size() > partStart && stored.back() == ' ') stored.pop_back();
    }
    B.at = walk.ended ? stop + 1 : B.text.size();
    if (walk.ended) break;
    if (keep) stored += ' ';
  }
  depth = walk.depth;
  if (!keep) return;
  DecodeEscapes(stored);

  if (opener != '\0') {
    if (walk.bareSeen) {
      const char mark[] = {'@', opener};
      stored.insert(0, mark, 2);
    } else {
      const size_t close = stored.rfind(opener == '{' ? '}' : '"');
      if (close != std::string::npos) stored.erase(close);
    }
  } else if (walk.bareSeen && (walk.delimitedSeen || !AllDigits(stored))) {
    stored.insert(0, 1, '@');
  }
  if (!stored.empty() && stored.back() == ' ') stored.pop_back();
}

void Parse(Store& store, Entry& entry, const std::string& headerLine, bool withFields,
           const FieldSet* kept) {
  std::string& h = B.header;
  h = headerLine;
  for (char& c : h)
    if (c == '\t') c = ' ';
  TrimRight(h);
  if (Params.alwaysReadFields) withFields = true;

  size_t open = h.find_first_of("{(");
  if (open == std::string::npos) open = h.size();
  size_t comma = h.find(',', open);
  // A header without a comma whose key is closed on the same line is an
  // entry without fields; otherwise the key may go on on the next line.
  size_t close = std::string::npos;
  if (comma == std::string::npos) close = h.find_first_of("})", open);
  if (comma == std::string::npos && close == std::string::npos) {
    FetchLine(store);
    if (!withFields) LineOfUnreadEntry(store, B.text);
    DecodeEscapes(B.text);
    h += B.text;
    comma = h.find(',', open);
  }
  const size_t labelEnd = comma != std::string::npos ? comma
                          : close != std::string::npos ? close
                                                       : h.size();
  AssignWithoutBlanks(entry.type, std::string_view(h).substr(1, open > 0 ? open - 1 : 0), true);
  AssignWithoutBlanks(entry.label,
                      std::string_view(h).substr(std::min(open + 1, labelEnd),
                                                 labelEnd - std::min(open + 1, labelEnd)),
                      false);
  if (entry.label.empty()) entry.label = kUnNamedLabel;
  if (!withFields) return;

  FieldsWereRead(store);
  entry.slotCount = 0;
  for (int& s : entry.slotOf) s = 0;
  B.text.assign(h, std::min(labelEnd + 1, h.size()), std::string::npos);
  B.at = 0;
  if (comma == std::string::npos && close != std::string::npos) {
    // "@type{key}": the entry ends on its header line.
    store.remainder = B.text;
  } else {
    SkipLeading(false);
    if (RestEmpty()) FetchLine(store);
    EncodeEscapes(B.text);

    int depth = 0;
    for (;;) {
      TrimRight(B.text);
      SkipLeading(true);
      if (RestEmpty()) FetchLine(store);
      SkipLeading(true);
      const bool wasEmpty = RestEmpty();
      const size_t eq = B.text.find('=', B.at);
      const bool foundEq = eq != std::string::npos;
      if (foundEq) ParseField(store, entry, eq, kept, depth);
      if (depth < 0) break;
      // Text still on the last line is read even when the file has ended.
      if (!(foundEq || wasEmpty) || (store.reader.AtEnd() && RestEmpty())) break;
    }
    store.remainder.assign(B.text, std::min(B.at, B.text.size()), std::string::npos);
    DecodeEscapes(store.remainder);
  }
  const size_t first = store.remainder.find_first_not_of(' ');
  if (first == std::string::npos) store.remainder.clear();
  else store.remainder.erase(0, first);
  TrimRight(store.remainder);
}

}  // namespace

void ParseEntry(Store& store, Entry& entry, const std::string& headerLine, bool withFields) {
  Parse(store, entry, headerLine, withFields, nullptr);
}

void ParseEntryKeeping(Store& store, Entry& entry, const std::string& headerLine,
                       const FieldSet& kept) {
  Parse(store, entry, headerLine, true, &kept);
}

}  // namespace kiplex
