#include "store/parser.h"

#include "config/fields.h"
#include "config/parameters.h"
#include "store/escape.h"
#include "store/scanner.h"

namespace kiplex {

namespace {

constexpr size_t kMaxFieldNameLength = 40;

// Buffers reused from entry to entry, so that parsing does not allocate.
struct ParserBuffers {
  std::string header;  // the header line being taken apart
  std::string text;    // the working text (escapes hidden)
  size_t at = 0;       // where the unread part of `text` starts
  std::string name;
};
ParserBuffers B;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void TrimRight(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

bool RestEmpty() { return B.at >= B.text.size(); }

// Skips blanks, and commas too when asked.
void SkipLeading(bool commas) {
  while (B.at < B.text.size() && (B.text[B.at] == ' ' || (commas && B.text[B.at] == ','))) ++B.at;
}

// Replaces the working text by the next content line.
void FetchLine() {
  B.text.clear();
  B.at = 0;
  ReadContentLine(B.text);
}

void AssignWithoutBlanks(std::string& out, std::string_view in, bool lower) {
  out.clear();
  for (char c : in)
    if (c != ' ') out += lower ? Lower(c) : c;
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
  for (int i = 1; i <= Fields.count; ++i)
    if (Fields.decl[i].name == name) return i;
  if (name.empty() || name.size() > kMaxFieldNameLength || Fields.count >= kMaxFields) return 0;
  ++Fields.count;
  Fields.decl[Fields.count] = FieldDecl{name, false, false};
  return Fields.count;
}

// Parses one "name = value" whose "=" stands at `eq` of the working text;
// leaves in `depth` -1 when the value closed the entry.
void ParseField(Entry& entry, size_t eq, int& depth) {
  const int slot = entry.NewSlot();
  B.name.assign(B.text, B.at, eq - B.at);
  TrimRight(B.name);
  for (char& c : B.name) c = Lower(c);
  entry.slotName[slot] = B.name;
  if (const int field = FieldOfName(B.name)) entry.slotOf[field] = slot;

  B.at = eq + 1;
  SkipLeading(false);
  if (RestEmpty()) FetchLine();
  SkipLeading(false);

  const char first = RestEmpty() ? '\0' : B.text[B.at];
  char opener = '\0', closer = '\0';
  bool delimitedSeen = false, bareSeen = false;
  depth = 0;
  if (first == '{' || first == '"') {
    opener = first;
    closer = first == '{' ? '}' : '"';
    depth = 1;
    delimitedSeen = true;
    ++B.at;
  } else if (first != '\0' && first != ' ') {
    bareSeen = true;
  }

  // The parts of the lines are gathered straight into the slot; escapes are
  // put back once the value is whole (a part never ends inside an escape).
  std::string& stored = entry.slotValue[slot];
  for (;;) {
    if (RestEmpty()) {
      if (CurrentBibFile.AtEnd()) break;
      FetchLine();
      if (RestEmpty()) break;
    }
    const std::string& t = B.text;
    size_t i = B.at;
    bool ended = false;
    for (; i < t.size(); ++i) {
      const char c = t[i];
      if (depth > 0) {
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
      } else if (c != ' ') {
        bareSeen = true;
      }
    }
    const size_t partStart = stored.size();
    stored.append(t, B.at, i - B.at);
    while (stored.size() > partStart && stored.back() == ' ') stored.pop_back();
    B.at = ended ? i + 1 : t.size();
    if (ended) break;
    stored += ' ';
  }
  DecodeEscapes(stored);

  if (opener != '\0') {
    if (bareSeen) {
      const char mark[] = {'@', opener};
      stored.insert(0, mark, 2);
    } else {
      const size_t close = stored.rfind(opener == '{' ? '}' : '"');
      if (close != std::string::npos) stored.erase(close);
    }
  } else if (bareSeen && (delimitedSeen || !AllDigits(stored))) {
    stored.insert(0, 1, '@');
  }
  if (!stored.empty() && stored.back() == ' ') stored.pop_back();
}

}  // namespace

void ParseEntry(Entry& entry, const std::string& headerLine, bool withFields) {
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
    FetchLine();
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

  entry.slotCount = 0;
  for (int& s : entry.slotOf) s = 0;
  B.text.assign(h, std::min(labelEnd + 1, h.size()), std::string::npos);
  B.at = 0;
  if (comma == std::string::npos && close != std::string::npos) {
    // "@type{key}": the entry ends on its header line.
    LineRemainder = B.text;
  } else {
    SkipLeading(false);
    if (RestEmpty()) FetchLine();
    EncodeEscapes(B.text);

    int depth = 0;
    for (;;) {
      TrimRight(B.text);
      SkipLeading(true);
      if (RestEmpty()) FetchLine();
      SkipLeading(true);
      const bool wasEmpty = RestEmpty();
      const size_t eq = B.text.find('=', B.at);
      const bool foundEq = eq != std::string::npos;
      if (foundEq) ParseField(entry, eq, depth);
      if (depth < 0) break;
      // Text still on the last line is read even when the file has ended.
      if (!(foundEq || wasEmpty) || (CurrentBibFile.AtEnd() && RestEmpty())) break;
    }
    LineRemainder.assign(B.text, std::min(B.at, B.text.size()), std::string::npos);
    DecodeEscapes(LineRemainder);
  }
  const size_t first = LineRemainder.find_first_not_of(' ');
  if (first == std::string::npos) LineRemainder.clear();
  else LineRemainder.erase(0, first);
  TrimRight(LineRemainder);
}

}  // namespace kiplex
