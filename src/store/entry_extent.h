// Where entries begin and end, as every reading of a file sees them: the
// parser, the header search, and the scans that a rebuild makes of the old
// file and of the file it wrote. An entry begins at a line whose first
// character other than blanks is "@" with a declared type, or right after
// the closing delimiter of the entry before it on the same line, its
// opening delimiter there or, after "@type" alone, at the start of the next
// line that is not blank; it ends at
// its own closing delimiter, matched by brace and quote depth, or, left
// open, with the line before the next line that begins an entry (or with
// the file).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kiplex {

struct Entry;

struct EntryKey {
  std::string type;   // lower case, blanks removed
  std::string label;  // blanks removed; kUnNamedLabel for an entry without a key
  bool operator==(const EntryKey& other) const {
    return type == other.type && label == other.label;
  }
};

// The key of an entry the program holds, as the scan sees it in a file.
EntryKey KeyOf(const Entry& entry);

// The header part of a line as the header search takes it: the text from
// the "@" when only blanks and tabs (and on line 1 a byte-order mark) stand
// before it; empty otherwise.
std::string_view HeaderPart(std::string_view line, int32_t lineNumber);

// How a text from an "@" (a line's header part, or what follows the closing
// delimiter of the entry before it on its line, blanks skipped) begins an
// entry. kWhole: it opens one, "@type{" or "@type(" of an entry type.
// kTypeOnly: it holds only "@type" of an entry type, blanks aside; it opens
// an entry when the first character after it other than blanks and line
// ends is "{" or "(" (as BibTeX reads the blanks between the type and the
// delimiter, line ends included), and is no entry otherwise.
enum class HeaderOpening { kNone, kWhole, kTypeOnly };
HeaderOpening OpeningAt(std::string_view text);
// The name of a text that holds only "@name" (blanks aside), as written;
// empty when the text is no such one.
std::string_view TypeOnlyName(std::string_view text);
// The character, first after a kTypeOnly text other than blanks and line
// ends ('\0' at the file's end), makes it an entry.
inline bool OpensBody(char c) { return c == '{' || c == '('; }
// The line's first character other than blanks and tabs; '\0' when it has none.
char FirstNonBlankChar(std::string_view line);

// The one rule of where an entry begins, for a line: it begins one when its
// header part is kWhole, or kTypeOnly and `following()` (the first
// character after the line other than blanks and line ends, '\0' at the
// end) opens the body; `following` is asked only then.
template <class Following>
bool BeginsEntry(std::string_view line, int32_t lineNumber, Following&& following) {
  const std::string_view part = HeaderPart(line, lineNumber);
  if (part.empty()) return false;
  const HeaderOpening opening = OpeningAt(part);
  return opening == HeaderOpening::kWhole ||
         (opening == HeaderOpening::kTypeOnly && OpensBody(following()));
}
// Where the `n`-th "@" of a line stands (0: the first), as an entry's
// headerAt counts them; npos when the line holds fewer.
size_t MarkAt(std::string_view line, int32_t n);

// A header (from its "@") holds neither a comma nor a closing "}" or ")"
// after its opening delimiter: its key goes on on the next line that is not
// empty, unless that line begins an entry itself.
bool KeyContinues(std::string_view header);

// A header taken apart: the text is the header line from its "@", tabs as
// blanks and trailing blanks removed, followed by its key's continuation
// line (trimmed) when it has one.
struct HeaderSplit {
  EntryKey key;
  // Where the entry's body begins in the text: after the comma that ends
  // the key; right after the opening delimiter when the text before that
  // comma holds "=" (a header without a key, whose first field follows).
  size_t bodyStart = 0;
};
HeaderSplit SplitHeader(std::string_view text);
// The type SplitHeader finds in a header: its characters between the "@"
// and the opening delimiter, blanks removed, in lower case.
std::string HeaderType(std::string_view text);

// The depth walk over an entry's body, line by line: braces nest, a double
// quote at the entry's own level opens a group that the next one closes,
// and a "}" or ")" at that level closes the entry. A backslash and the
// character it escapes (\\ \{ \} \% \") count as text, unless the walk is
// made as BibTeX makes it, where a backslash escapes nothing.
class BodyWalk {
 public:
  explicit BodyWalk(bool escapes = true) : escapes_(escapes) {}
  // Walks `text` from `from`; returns the position just past the closing
  // delimiter when the entry ends in it, npos when it goes on.
  size_t Feed(std::string_view text, size_t from = 0);
  // What closes the groups still open, innermost first.
  std::string Closers() const;

 private:
  bool escapes_;
  int depth_ = 0;
  char closer_ = '\0';
};

// One entry of a file as the scan found it.
struct EntrySpan {
  EntryKey key;
  int32_t headerLine = 0;  // the line of its "@"
  int32_t headerAt = 0;    // which "@" of that line it is (0 = the first)
  int64_t start = 0;       // the offset of its "@"
  int64_t end = 0;         // just past its closing delimiter (left open: its last line's end)
  uint64_t hash = 0;       // of the bytes from start to end
  bool closed = false;
  // Its lines: where the first begins, the text on it in front of the
  // entry, the text on the last one behind the entry, that line's end ("" at
  // the file's end) and where the next line begins.
  int64_t lineStart = 0;
  std::string before, after, lineEnd;
  int64_t next = 0;
};

// A hash of bytes that can be joined end to end: the hash of a text
// followed by another is Join(hash of the first, hash of the second, length
// of the second).
struct ByteHash {
  uint64_t value = 0;
  void Add(std::string_view bytes);
  static uint64_t Join(uint64_t first, uint64_t second, int64_t secondLength);
  // The hash of what follows a text of hash `first` in one of hash `whole`,
  // `restLength` bytes: the `second` of Join.
  static uint64_t Rest(uint64_t whole, uint64_t first, int64_t restLength);
};

// The entries of a file fed line by line (each line with its end, the last
// one perhaps without), reported as each one ends.
class EntryScan {
 public:
  using Found = std::function<void(const EntrySpan&)>;
  // Without `hashing` the spans' and the file's hashes are not kept (0):
  // for a scan that wants the places alone.
  explicit EntryScan(Found found, bool hashing = true)
      : found_(std::move(found)), hashing_(hashing) {}
  // The lines fed from now on begin with line `line`, at byte `offset` of
  // the file: a place where the scan can begin afresh (see sync_place.h).
  void StartAt(int32_t line, int64_t offset) {
    lines_ = line - 1;
    offset_ = lastLineEnd_ = offset;
  }
  // One line; bytes fed before end on a line start.
  void Line(std::string_view lineWithEnd) {
    AtLineStart();
    TakeLine(lineWithEnd);
  }
  // The bytes fed so far end where a line begins: a CR they end with ends
  // its line, no LF follows it.
  void AtLineStart() {
    if (pending_.empty() || pending_.back() != '\r') return;
    TakeLine(pending_);
    pending_.clear();
  }
  // Bytes of the file in pieces of any size: cut into lines here. A CR
  // they end with waits for the next piece (an LF may follow it).
  void Feed(std::string_view bytes);
  // The lines have ended: an entry still open ends with the last line.
  void End();
  // Where the next line begins in the file, and the number of the last one fed.
  int64_t Bytes() const { return offset_; }
  int32_t LastLine() const { return lines_; }
  // The hash of all bytes fed.
  uint64_t Hash() const { return fed_.value; }
  // The first line whose bytes an entry may still take: the header line of
  // the entry begun and not yet ended, else that of a line holding only
  // "@type" which the lines after it may yet make an entry; 0 when there is
  // neither.
  int32_t OpenHeaderLine() const {
    if (state_ != State::kOutside) return span_.headerLine;
    return held_.on ? held_.span.headerLine : 0;
  }
  // An entry begun on that line has not ended, or may still begin there.
  bool Pending(int32_t line) const {
    return (state_ != State::kOutside && span_.headerLine == line) ||
           (held_.on && held_.span.headerLine == line);
  }
  // An entry is begun and not yet ended.
  bool InEntry() const { return state_ != State::kOutside; }

 private:
  void TakeLine(std::string_view lineWithEnd);
  enum class State { kOutside, kKey, kBody };
  void Begin(std::string_view line, size_t at);
  void Hold(std::string_view line, size_t at);
  bool Decide(std::string_view line);
  void KeyLine(std::string_view line, size_t first);
  void KeyWasHeld();
  void Body(std::string_view line, size_t from);
  void Finish(int64_t end, uint64_t endHash, bool closed);
  void HashTo(size_t pos);

  Found found_;
  bool hashing_;
  State state_ = State::kOutside;
  int32_t lines_ = 0;
  int64_t offset_ = 0;         // of the line being fed
  int64_t lastLineEnd_ = 0;    // the end of the last line fed, without its line end
  std::string_view line_;      // the line being fed, with its end ...
  std::string_view end_;       // ... which is this
  size_t hashed_ = 0;          // how much of it is in fed_
  ByteHash fed_;               // of the bytes fed
  uint64_t lastBodyHash_ = 0;  // fed_ at the end of the last line, without its line end
  std::string_view lastEnd_;   // the last line's end
  uint64_t startHash_ = 0;     // fed_ at the entry's "@"
  EntrySpan span_;
  std::string header_;  // while the key goes on on the next line
  BodyWalk walk_;
  std::string pending_;  // fed, not yet a whole line
  // A line holding only "@type" (or such a text behind an entry's end),
  // while only blank lines have followed it: the next line that is not
  // blank tells whether an entry begins there.
  struct Held {
    bool on = false;
    EntrySpan span;          // its place, as the entry's would be
    uint64_t startHash = 0;  // fed_ at its "@"
    std::string header;      // its text from the "@", cleaned
    // Where an entry open in front of it ends when it begins one.
    int64_t lastLineEnd = 0;
    uint64_t lastBodyHash = 0;
    std::string_view lastEnd;
  } held_;
};

// The key and the byte hash of every entry folded into a count and a hash
// that can be joined end to end.
class EntrySequence {
 public:
  void Add(const EntryKey& key, uint64_t bytes);
  void Add(const EntrySpan& span) { Add(span.key, span.hash); }
  // An entry the program writes, with the bytes it is written as (from its
  // "@" to its closing delimiter).
  void Add(const Entry& entry, std::string_view bytes);
  // This sequence followed by `other`.
  void Append(const EntrySequence& other);
  int64_t Count() const { return count_; }
  bool operator==(const EntrySequence& other) const {
    return count_ == other.count_ && hash_ == other.hash_;
  }
  bool operator!=(const EntrySequence& other) const { return !(*this == other); }

 private:
  int64_t count_ = 0;
  uint64_t hash_ = 0;
  uint64_t power_ = 1;  // the hash base raised to count_
};

}  // namespace kiplex
