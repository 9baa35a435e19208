#include "store/scanner.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "bib/escape.h"
#include "bib/fields.h"
#include "bib/line_text.h"
#include "bib/pattern.h"
#include "bib/tex_text.h"
#include "config/parameters.h"
#include "store/navigation.h"
#include "store/parser.h"
#include "store/entry_extent.h"
#include "store/find_filter.h"
#include "store/raw_filter.h"
#include "store/store.h"
#include "store/validate.h"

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

void NoteUnreadEntry(Store& store, const std::string& header, int32_t headerAt) {
  store.unread.pending = true;
  store.unread.mustRead = header.find('@', 1) != std::string::npos;
  store.unread.generation = store.reader.Generation();
  store.unread.marks = store.reader.MarksInsideLines();
  store.unread.afterHeader = store.reader.Here();
  store.unread.header = header;
  store.unread.headerAt = headerAt;
}

// Reads the fields of the unread entry when the lines read since its header
// may hold the start of another entry behind its end; the reading then goes
// on from its end, with the line remainder set; when it ended on its header's
// line, `marksBefore` receives the number of "@" on that line up to the end
// (else -1). False when nothing was done.
bool ReadUnreadEntry(Store& store, int32_t& marksBefore) {
  if (!store.unread.pending) return false;
  if (store.unread.generation != store.reader.Generation() ||
      (!store.unread.mustRead && store.unread.marks == store.reader.MarksInsideLines())) {
    store.unread.pending = false;
    return false;
  }
  store.reader.ReturnTo(store.unread.afterHeader);
  ParseEntryKeeping(store, store.unreadScratch, store.unread.header, FieldSet());
  marksBefore = store.reader.Here().offset == store.unread.afterHeader.offset
                    ? store.unread.headerAt + CountMarks(store.unread.header)
                    : -1;
  return true;
}

// The header text (from its "@"), which the reading has just passed,
// begins an entry: the reading looks ahead when it holds "@type" alone.
bool OpensEntryHere(Store& store, std::string_view header) {
  return BeginsEntry(header, 0, [&store] { return store.reader.NextNonBlank(); });
}

// The longest type name the header test takes apart on the stack.
constexpr size_t kShortType = 64;

// The type (lower case) is a declared one.
bool IsDeclaredTypeName(std::string_view type) {
  for (int i = 1; i <= EntryTypes.count; ++i) {
    const std::string& name = EntryTypes.type[i].name;
    if (name.size() == type.size() &&
        (type.empty() ||
         (name[0] == type[0] && std::memcmp(name.data(), type.data(), type.size()) == 0)))
      return true;
  }
  return false;
}

}  // namespace

bool IsDeclaredHeader(std::string_view line) {
  const size_t open = FindAny(line, "{(");
  if (open == std::string::npos) return false;
  // The text between "@" and the delimiter without its blanks, in lower
  // case, is the type; it must equal a declared name (names are lower case).
  std::string longType;
  char shortType[kShortType];
  char* type = shortType;
  if (open - 1 > kShortType) {
    longType.resize(open - 1);
    type = longType.data();
  }
  size_t size = 0;
  for (char c : line.substr(1, open - 1))
    if (c != ' ' && c != '\t') type[size++] = LowerAscii(c);
  if (IsDeclaredTypeName(std::string_view(type, size))) return true;
  // With alltypes every item is an entry but the three that BibTeX reads
  // apart; its type is the name as written.
  if (!Params.allTypes) return false;
  const std::string item = ItemType(line);
  return !item.empty() && !IsSpecialItem(item);
}

bool IsEntryTypeName(std::string_view type) {
  return IsDeclaredTypeName(type) || (Params.allTypes && !IsSpecialItem(type));
}

void CleanLine(std::string_view line, std::string& out) {
  out.assign(line.data(), line.size());
  if (FindAny(line, "\t\r") != std::string_view::npos)
    for (char& c : out)
      if (c == '\t' || c == '\r') c = ' ';
  EncodeEscapes(out);
}

void FieldsWereRead(Store& store) { store.unread.pending = false; }

void LineOfUnreadEntry(Store& store, std::string_view line) {
  if (line.find('@') != std::string_view::npos) store.unread.mustRead = true;
}

bool FindNextHeader(Store& store, std::string& line, Entry& entry) {
  line.swap(store.remainder);
  store.remainder.clear();
  std::string_view raw;
  int32_t marksBefore = -1;  // "@" on the unread entry's line up to its end, when it ended there
  for (;;) {
    entry.headerAt = 0;
    store.headerFresh = false;
    bool declared = false;  // the line holds a header of a declared type (tested once)
    if (line.empty() || line[0] != '@') {
      line.clear();
      marksBefore = -1;
      if (!store.reader.AtEnd() && store.reader.NextLineStartingWith('@', raw)) {
        const size_t at = raw.find('@');
        line.assign(raw.data() + at, raw.size() - at);
        store.headerFresh = true;
        declared = OpensEntryHere(store, line);
        if (!declared && line.size() > 1 && (line[1] == 's' || line[1] == 'S'))
          store.macros.Note(line);
        // A line that begins with "@" but no entry belongs to the entry
        // before it or stands outside; another "@" on it may begin an entry
        // behind that entry's end.
        if (store.unread.pending && !declared && line.find('@', 1) != std::string::npos)
          store.unread.mustRead = true;
      }
      // The unread entry may go on over a line that begins no entry; only
      // a header, or the file's end, tells it has ended before.
      if ((line.empty() || declared) && ReadUnreadEntry(store, marksBefore)) {
        store.headerFresh = false;
        line.swap(store.remainder);
        store.remainder.clear();
        continue;
      }
    } else {
      // A header behind the end of the entry before it: the line read last
      // holds it, with as many "@" from it on as the remainder holds.
      if (marksBefore < 0) marksBefore = CountMarks(store.reader.LastLineWithEnd());
      entry.headerAt = std::max(marksBefore - CountMarks(line), 0);
      marksBefore = -1;
      declared = OpensEntryHere(store, line);
    }
    if (line.empty()) {
      if (ContinueInNextLinkedFile(store, entry)) continue;
      return false;
    }
    if (declared) return true;
    line.clear();
  }
}

// What MatchPattern reads of the pattern goes into the key: the tokens, and
// for each term token its text and its fields, and the case switch.
uint64_t PatternKey(const Pattern& pattern) {
  if (!pattern.on) return 0;
  uint64_t hash = 1469598103934665603ull;
  auto add = [&hash](const void* data, size_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
  };
  const int tokens = pattern.tokenCount <= kMaxTerms ? pattern.tokenCount : kMaxTerms;
  add(&tokens, sizeof tokens);
  add(pattern.tokens + 1, static_cast<size_t>(tokens));
  for (int i = 1; i <= tokens; ++i) {
    const int t = pattern.tokens[i];
    if (t < 1 || t > kMaxTerms) continue;
    add(pattern.terms[t], 1u + pattern.terms[t][0]);
    const int fields = pattern.fieldCounts[t] <= kTermFields ? pattern.fieldCounts[t] : kTermFields;
    add(&fields, sizeof fields);
    add(pattern.fieldLists[t] + 1, static_cast<size_t>(fields));
  }
  const uint8_t ignoreCase = pattern.ignoreCase ? 1 : 0;
  add(&ignoreCase, 1);
  return hash | 1;
}

// Tells the index about the header just found, before the entry's counters
// count it.
void NoteHeader(Store& store, const Entry& entry, uint64_t key) {
  if (!store.IndexInUse()) return;
  const int64_t lineStart =
      store.reader.Here().offset - static_cast<int64_t>(store.reader.LastLineWithEnd().size());
  store.index.Found(entry.entryNumber, entry.matchNumber, key, lineStart, store.reader.LineCount(),
                    store.headerFresh);
}

void AdvanceToMatch(Store& store, bool& found, std::string& line, const Pattern& pattern,
                    Entry& entry, FindFilter* find) {
  if (!found) return;
  const uint64_t key = PatternKey(pattern);
  int32_t start = entry.entryNumber;
  int lap = 0;
  if (start <= 0) {
    start = 1;
    lap = 1;
  }
  // Under a pattern an entry is first read for the fields the pattern looks
  // at only; one that matches is read again in full from its header. With
  // the index in use the entry's bytes come first: they are passed over as
  // when the pattern is off, up to the next header, and when they show that
  // it cannot match, the next step starts from that header; otherwise the
  // entry is read in full from its header, once.
  const FieldSet tested = pattern.on ? FieldsOfPattern(pattern) : FieldSet();
  // Without a pattern no filter is made: every entry matches. (Made on the
  // heap, so that a move without a pattern, one entry long, does not clear
  // the filter's room.)
  std::unique_ptr<RawFilter> filter;
  if (pattern.on && store.IndexInUse()) filter = std::make_unique<RawFilter>(pattern);
  const bool filtering = filter && filter->Usable();
  struct Ahead {
    bool waiting = false;  // the next header was found already
    bool found = false;
    std::string line;
    int32_t headerAt = 0;
  } ahead;
  // The bytes of an entry go to the pattern's filter and to Find's, as
  // each is in use.
  struct BothWatch : BibReader::ByteWatch {
    RawFilter* pattern = nullptr;
    FindFilter* find = nullptr;
    void Passed(std::string_view bytes) override {
      if (pattern) pattern->Passed(bytes);
      if (find) find->Passed(bytes);
    }
  } watch;
  if (filtering) watch.pattern = &*filter;
  if (find && find->Usable() && store.IndexInUse()) watch.find = find;
  bool findOut = false;  // Find's filter passed over the entry read ahead
  // Reads on to the next header with the entry's bytes shown to the filters;
  // true when the entry cannot match the pattern, or (with the pattern off)
  // cannot hold Find's text (the next header then waits in `ahead`), false
  // with the reading back at the entry's header.
  auto rejected = [&]() {
    const BibReader::Place afterHeader = store.reader.Here();
    const int32_t headerAt = entry.headerAt;
    if (watch.pattern) filter->Start();
    if (watch.find) find->Start();
    watch.Passed(line);
    NoteUnreadEntry(store, line, headerAt);
    store.reader.Watch(&watch);
    ahead.found = FindNextHeader(store, ahead.line, entry);
    store.reader.Watch(nullptr);
    ahead.headerAt = entry.headerAt;
    entry.headerAt = headerAt;
    findOut = watch.find && find->CannotMatch();
    if ((watch.pattern && filter->CannotMatch()) || (findOut && !pattern.on))
      return ahead.waiting = true;
    store.reader.ReturnTo(afterHeader);
    store.unread.pending = false;
    return false;
  };
  enum Step { kNoMatch, kMatch, kEnd };
  auto step = [&]() {
    if (ahead.waiting) {
      ahead.waiting = false;
      if (!ahead.found) return kEnd;
      line.swap(ahead.line);
      entry.headerAt = ahead.headerAt;
    } else if (!FindNextHeader(store, line, entry)) {
      return kEnd;
    }
    NoteHeader(store, entry, key);
    ++entry.entryNumber;
    entry.headerLine = store.reader.LineCount();
    if (entry.entryNumber == start) --lap;
    bool match = true, wanted = true;
    if (find) {
      // Find: an entry whose bytes may hold the text is parsed in full; one
      // that cannot is parsed only when the pattern must be tested.
      findOut = false;
      if ((watch.pattern || watch.find) && rejected()) {
        match = !pattern.on;
        wanted = false;
      } else {
        ParseEntry(store, entry, line, true);
        match = MatchPattern(entry, pattern);
        wanted = match && !findOut && find->Text().Holds(entry);
      }
    } else if (pattern.on && filtering) {
      match = !rejected();
      if (match) {
        ParseEntry(store, entry, line, true);
        match = MatchPattern(entry, pattern);
      }
    } else if (pattern.on) {
      const BibReader::Place afterHeader = store.reader.Here();
      ParseEntryKeeping(store, entry, line, tested);
      match = MatchPattern(entry, pattern);
      if (match) {
        store.reader.ReturnTo(afterHeader);
        ParseEntry(store, entry, line, true);
      }
    } else {
      NoteUnreadEntry(store, line, entry.headerAt);
    }
    if (match) ++entry.matchNumber;
    if (store.IndexInUse()) store.index.Passed(match);
    return match && wanted ? kMatch : kNoMatch;
  };
  Step result;
  do result = step();
  while (result == kNoMatch);
  if (result == kEnd) {
    Rewind(store, entry);
    do result = step();
    while (result == kNoMatch && lap >= 0);
    if (result != kMatch) Rewind(store, entry);
  }
  found = result == kMatch;
}

}  // namespace kiplex
