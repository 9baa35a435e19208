#include "store/entry_extent.h"

#include <array>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bib/entry.h"
#include "bib/line_text.h"
#include "store/line_ends.h"
#include "store/scanner.h"

namespace kiplex {

namespace {

constexpr uint64_t kByteBase = 0x100000001B3ULL;  // odd: its powers never vanish
constexpr uint64_t kSequenceBase = 0x100000001B3ULL * 2 + 1;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool Escapable(char c) { return c == '\\' || c == '{' || c == '}' || c == '%' || c == '"'; }

// kBytePowers[k] is the byte base raised to k.
constexpr std::array<uint64_t, 9> kBytePowers = [] {
  std::array<uint64_t, 9> powers{};
  powers[0] = 1;
  for (size_t k = 1; k < powers.size(); ++k) powers[k] = powers[k - 1] * kByteBase;
  return powers;
}();
// The ones that eight bytes add over their values: Σ B⁷⁻ⁱ.
constexpr uint64_t kOnesOfEight = [] {
  uint64_t sum = 0;
  for (size_t k = 0; k < 8; ++k) sum += kBytePowers[k];
  return sum;
}();

// The bytes that the depth walk acts on; all others are text to it.
bool WalkActsOn(unsigned char c) {
  return c == '\\' || c == '{' || c == '}' || c == '"' || c == ')';
}

// Where the next byte the depth walk acts on stands from `from` on; the
// text's size when none does. Sixteen bytes are looked at a time where the
// machine can compare them at once.
size_t SkipText(std::string_view text, size_t from) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t i = from;
#if defined(__SSE2__)
  const __m128i backslash = _mm_set1_epi8('\\'), open = _mm_set1_epi8('{'),
                close = _mm_set1_epi8('}'), quote = _mm_set1_epi8('"'), paren = _mm_set1_epi8(')');
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, backslash), _mm_cmpeq_epi8(bytes, open)),
                     _mm_or_si128(_mm_cmpeq_epi8(bytes, close), _mm_cmpeq_epi8(bytes, quote))),
        _mm_cmpeq_epi8(bytes, paren));
    const int mask = _mm_movemask_epi8(hits);
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  while (i < text.size() && !WalkActsOn(p[i])) ++i;
  return i;
}

uint64_t Power(uint64_t base, int64_t exponent) {
  uint64_t result = 1;
  for (; exponent > 0; exponent >>= 1, base *= base)
    if (exponent & 1) result *= base;
  return result;
}

uint64_t KeyHash(const EntryKey& key, uint64_t bytes) {
  uint64_t h = 0xCBF29CE484222325ULL;
  auto mix = [&h](std::string_view s) {
    for (unsigned char c : s) {
      h ^= c;
      h *= 0x100000001B3ULL;
    }
    h ^= 0xFF;  // a separator no text byte can imitate in its place
    h *= 0x100000001B3ULL;
  };
  mix(key.type);
  mix(key.label);
  return (h ^ bytes) * kSequenceBase + bytes;
}

std::string_view WithoutEnd(std::string_view line, std::string_view* end) {
  size_t body = line.size();
  if (body > 0 && line[body - 1] == '\n') --body;
  if (body > 0 && line[body - 1] == '\r') --body;
  *end = line.substr(body);
  return line.substr(0, body);
}

// A line's end as a text that outlives the line: "", "\n", "\r\n" or "\r".
std::string_view LastingEnd(std::string_view end) {
  if (end.empty()) return "";
  if (end.size() == 2) return "\r\n";
  return end[0] == '\n' ? "\n" : "\r";
}

// A header line as the parser takes it: tabs as blanks, no blanks at the end.
std::string CleanHeader(std::string_view header) {
  std::string h(header);
  for (char& c : h)
    if (c == '\t') c = ' ';
  while (!h.empty() && h.back() == ' ') h.pop_back();
  return h;
}

// Where the text other than blanks and tabs begins; the text's size when it
// is all blanks.
size_t FirstNonBlank(std::string_view text) {
  size_t k = 0;
  while (k < text.size() && IsBlank(text[k])) ++k;
  return k;
}

}  // namespace

EntryKey KeyOf(const Entry& entry) {
  return EntryKey{entry.type, entry.label.empty() ? kUnNamedLabel : entry.label};
}

std::string_view HeaderPart(std::string_view line, int32_t lineNumber) {
  size_t k = 0;
  if (lineNumber == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") k = 3;
  while (k < line.size() && IsBlank(line[k])) ++k;
  if (k == line.size() || line[k] != '@') return {};
  return line.substr(k);
}

std::string_view TypeOnlyName(std::string_view text) {
  if (text.empty() || text[0] != '@') return {};
  // The characters that end a name of BibTeX's.
  const auto endsName = [](char c) {
    return IsBlank(c) || c == '"' || c == '#' || c == '%' || c == '\'' || c == '(' || c == ')' ||
           c == ',' || c == '=' || c == '{' || c == '}';
  };
  size_t i = FirstNonBlank(text.substr(1)) + 1;
  const size_t start = i;
  while (i < text.size() && !endsName(text[i])) ++i;
  const size_t end = i;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (end == start || i < text.size()) return {};
  return text.substr(start, end - start);
}

HeaderOpening OpeningAt(std::string_view text) {
  if (text.empty() || text[0] != '@') return HeaderOpening::kNone;
  if (IsDeclaredHeader(text)) return HeaderOpening::kWhole;
  const std::string_view name = TypeOnlyName(text);
  return !name.empty() && IsEntryTypeName(LowerAscii(name)) ? HeaderOpening::kTypeOnly
                                                            : HeaderOpening::kNone;
}

char FirstNonBlankChar(std::string_view line) {
  const size_t k = FirstNonBlank(line);
  return k < line.size() ? line[k] : '\0';
}

size_t MarkAt(std::string_view line, int32_t n) {
  size_t at = line.find('@');
  for (int32_t k = 0; k < n && at != std::string_view::npos; ++k) at = line.find('@', at + 1);
  return at;
}

bool KeyContinues(std::string_view header) {
  const size_t open = FindAny(header, "{(");
  return open == std::string_view::npos || FindAny(header, ",})", open) == std::string_view::npos;
}

namespace {

// Where the header's opening delimiter stands (its end when it has none).
size_t OpeningOf(std::string_view text) {
  const size_t open = FindAny(text, "{(");
  return open == std::string_view::npos ? text.size() : open;
}

std::string TypeBefore(std::string_view text, size_t open) {
  std::string type;
  for (char c : text.substr(1, open > 0 ? open - 1 : 0))
    if (!IsBlank(c)) type += LowerAscii(c);
  return type;
}

}  // namespace

std::string HeaderType(std::string_view text) { return TypeBefore(text, OpeningOf(text)); }

HeaderSplit SplitHeader(std::string_view text) {
  HeaderSplit split;
  const size_t open = OpeningOf(text);
  split.key.type = TypeBefore(text, open);
  const size_t labelStart = std::min(open + 1, text.size());
  const size_t labelEnd = std::min(FindAny(text, ",})", labelStart), text.size());
  const std::string_view label = text.substr(labelStart, labelEnd - labelStart);
  if (label.find('=') != std::string_view::npos) {
    // No key: what stands there is the first field.
    split.key.label = kUnNamedLabel;
    split.bodyStart = labelStart;
    return split;
  }
  for (char c : label)
    if (!IsBlank(c)) split.key.label += c;
  if (split.key.label.empty()) split.key.label = kUnNamedLabel;
  // After a comma the fields follow; a closing delimiter there ends the
  // entry, and the walk over the body meets it first.
  split.bodyStart = labelEnd < text.size() && text[labelEnd] == ',' ? labelEnd + 1 : labelEnd;
  return split;
}

size_t BodyWalk::Feed(std::string_view text, size_t from) {
  int depth = depth_;
  char closer = closer_;
  size_t end = std::string_view::npos;
  for (size_t i = SkipText(text, from); i < text.size(); i = SkipText(text, i + 1)) {
    const char c = text[i];
    if (c == '\\') {
      if (escapes_ && i + 1 < text.size() && Escapable(text[i + 1])) ++i;
    } else if (depth > 0) {
      if (c == '{') ++depth;
      else if (depth == 1 && c == closer) --depth;
      else if (c == '}') --depth;
    } else if (c == '{' || c == '"') {
      depth = 1;
      closer = c == '{' ? '}' : '"';
    } else if (c == '}' || c == ')') {
      end = i + 1;
      break;
    }
  }
  depth_ = depth;
  closer_ = closer;
  return end;
}

std::string BodyWalk::Closers() const {
  if (depth_ == 0) return "";
  std::string closers(static_cast<size_t>(depth_ - 1), '}');
  return closers + closer_;
}

void ByteHash::Add(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  uint64_t v = value;
  // Eight bytes a step: v·B⁸ + Σ (cᵢ + 1)·B⁷⁻ⁱ is what eight single steps
  // make, with the products independent of each other.
  for (; n >= 8; p += 8, n -= 8) {
    v = v * kBytePowers[8] + kOnesOfEight + p[0] * kBytePowers[7] + p[1] * kBytePowers[6] +
        p[2] * kBytePowers[5] + p[3] * kBytePowers[4] + p[4] * kBytePowers[3] +
        p[5] * kBytePowers[2] + p[6] * kBytePowers[1] + p[7];
  }
  for (; n > 0; ++p, --n) v = v * kByteBase + *p + 1;
  value = v;
}

uint64_t ByteHash::Join(uint64_t first, uint64_t second, int64_t secondLength) {
  return first * Power(kByteBase, secondLength) + second;
}

uint64_t ByteHash::Rest(uint64_t whole, uint64_t first, int64_t restLength) {
  return whole - first * Power(kByteBase, restLength);
}

void EntryScan::TakeLine(std::string_view lineWithEnd) {
  ++lines_;
  line_ = lineWithEnd;
  hashed_ = 0;
  std::string_view end;
  const std::string_view body = WithoutEnd(lineWithEnd, &end);
  end_ = end;
  const bool blank = FirstNonBlank(body) == body.size();
  bool taken = false;  // the line was taken as the first of a held "@type"'s entry
  if (held_.on && !blank) taken = Decide(body);
  if (!taken) {
    const std::string_view part = HeaderPart(body, lines_);
    const HeaderOpening opening = part.empty() ? HeaderOpening::kNone : OpeningAt(part);
    if (opening == HeaderOpening::kTypeOnly) {
      // Whether it begins an entry is told by the next line that is not
      // blank; in an entry's body it holds nothing the depth walk acts on.
      Hold(body, static_cast<size_t>(part.data() - body.data()));
    } else {
      if (state_ != State::kOutside && opening == HeaderOpening::kWhole) {
        // Left open: the entry ends with the line before.
        span_.lineEnd = lastEnd_;
        span_.next = offset_;
        Finish(lastLineEnd_, lastBodyHash_, false);
      }
      if (state_ == State::kKey) {
        if (!blank) KeyLine(body, FirstNonBlank(body));
      } else if (state_ == State::kBody) {
        Body(body, 0);
      } else if (opening == HeaderOpening::kWhole) {
        Begin(body, static_cast<size_t>(part.data() - body.data()));
      }
    }
  }
  HashTo(body.size());
  lastBodyHash_ = fed_.value;
  HashTo(lineWithEnd.size());
  lastEnd_ = LastingEnd(end);
  offset_ += static_cast<int64_t>(lineWithEnd.size());
  lastLineEnd_ = offset_ - static_cast<int64_t>(end.size());
}

// The line holds the header's continuation from `first` on: its opening
// delimiter (after a header of "@type" alone) or its key.
void EntryScan::KeyLine(std::string_view line, size_t first) {
  const std::string joined = header_ + CleanHeader(line.substr(first));
  if (FindAny(header_, "{(") == std::string_view::npos && KeyContinues(joined)) {
    // The delimiter's line: the key goes on on the next line (the entry
    // has the key it holds so far when it ends before that line).
    header_ = joined;
    span_.key = SplitHeader(joined).key;
    return;
  }
  // The key goes on here: the header is taken apart with this line.
  const HeaderSplit split = SplitHeader(joined);
  span_.key = split.key;
  state_ = State::kBody;
  size_t from = first;
  if (split.bodyStart < header_.size()) walk_.Feed(header_, split.bodyStart);
  else from = first + (split.bodyStart - header_.size());
  Body(line, from);
}

// A text of "@type" alone stands at `at` of the line.
void EntryScan::Hold(std::string_view line, size_t at) {
  held_.on = true;
  held_.span = EntrySpan{};
  held_.span.start = offset_ + static_cast<int64_t>(at);
  held_.span.lineStart = offset_;
  held_.span.before.assign(line.substr(0, at));
  held_.span.headerLine = lines_;
  for (size_t k = line.find('@'); k < at; k = line.find('@', k + 1)) ++held_.span.headerAt;
  HashTo(at);
  held_.startHash = fed_.value;
  held_.header = CleanHeader(line.substr(at));
  held_.lastLineEnd = lastLineEnd_;
  held_.lastBodyHash = lastBodyHash_;
  held_.lastEnd = lastEnd_;
}

// The held "@type" was the key's continuation of the header begun before it.
void EntryScan::KeyWasHeld() {
  const HeaderSplit split = SplitHeader(header_ + held_.header);
  span_.key = split.key;
  state_ = State::kBody;
  if (split.bodyStart < header_.size()) walk_.Feed(header_, split.bodyStart);
}

// The first line that is not blank after a held "@type": true when it opens
// the entry, which it then begins; false when the line is read as any other.
bool EntryScan::Decide(std::string_view line) {
  held_.on = false;
  const size_t first = FirstNonBlank(line);
  if (!OpensBody(line[first])) {
    if (state_ == State::kKey) KeyWasHeld();
    return false;
  }
  if (state_ != State::kOutside) {
    // Left open: the entry before ends with the line before the "@type".
    span_.lineEnd = held_.lastEnd;
    span_.next = held_.span.lineStart;
    Finish(held_.lastLineEnd, held_.lastBodyHash, false);
  }
  span_ = held_.span;
  startHash_ = held_.startHash;
  walk_ = BodyWalk{};
  header_ = held_.header;
  state_ = State::kKey;
  KeyLine(line, first);
  return true;
}

void EntryScan::Feed(std::string_view bytes) {
  while (!bytes.empty()) {
    if (!pending_.empty() && pending_.back() == '\r') {
      // A CR the last piece ended with: its line ends here, with this LF
      // when one follows.
      if (bytes[0] == '\n') {
        pending_ += '\n';
        bytes.remove_prefix(1);
      }
      TakeLine(pending_);
      pending_.clear();
      continue;
    }
    const char* hit = FindLfOrCr(bytes.data(), bytes.size());
    if (!hit) break;
    const size_t at = static_cast<size_t>(hit - bytes.data());
    if (*hit == '\r' && at + 1 == bytes.size()) break;  // an LF may follow in the next piece
    const size_t size = at + LineEndSize(bytes, at);
    if (pending_.empty()) {
      TakeLine(bytes.substr(0, size));
    } else {
      pending_.append(bytes.substr(0, size));
      TakeLine(pending_);
      pending_.clear();
    }
    bytes.remove_prefix(size);
  }
  pending_.append(bytes);
}

void EntryScan::End() {
  if (!pending_.empty()) {
    const std::string last = std::move(pending_);
    pending_.clear();
    TakeLine(last);
  }
  if (held_.on) {
    held_.on = false;
    if (state_ == State::kKey) KeyWasHeld();
  }
  if (state_ == State::kOutside) return;
  span_.lineEnd = lastEnd_;
  span_.next = offset_;
  Finish(lastLineEnd_, lastBodyHash_, false);
}

// The bytes of the line being fed up to `pos` taken into the hash.
void EntryScan::HashTo(size_t pos) {
  if (hashing_) fed_.Add(line_.substr(hashed_, pos - hashed_));
  hashed_ = pos;
}

// An entry begins at `at` of the line (its "@").
void EntryScan::Begin(std::string_view line, size_t at) {
  span_ = EntrySpan{};
  span_.start = offset_ + static_cast<int64_t>(at);
  span_.lineStart = offset_;
  span_.before.assign(line.substr(0, at));
  span_.headerLine = lines_;
  for (size_t k = line.find('@'); k < at; k = line.find('@', k + 1)) ++span_.headerAt;
  HashTo(at);
  startHash_ = fed_.value;
  walk_ = BodyWalk{};
  const std::string header = CleanHeader(line.substr(at));
  const HeaderSplit split = SplitHeader(header);
  span_.key = split.key;
  if (KeyContinues(header)) {
    header_ = header;
    state_ = State::kKey;
    return;
  }
  state_ = State::kBody;
  Body(line, at + split.bodyStart);
}

// Walks the line from `from`.
void EntryScan::Body(std::string_view line, size_t from) {
  const size_t close = walk_.Feed(line, from);
  if (close == std::string_view::npos) return;
  HashTo(close);
  span_.after.assign(line.substr(close));
  span_.lineEnd.assign(end_);
  span_.next = offset_ + static_cast<int64_t>(line.size() + end_.size());
  Finish(offset_ + static_cast<int64_t>(close), fed_.value, true);
  // Another entry may begin right behind this one's end.
  size_t next = close;
  while (next < line.size() && IsBlank(line[next])) ++next;
  if (next >= line.size() || line[next] != '@') return;
  const HeaderOpening opening = OpeningAt(line.substr(next));
  if (opening == HeaderOpening::kWhole) Begin(line, next);
  else if (opening == HeaderOpening::kTypeOnly) Hold(line, next);
}

// The entry ends at `end`, where the hash of all bytes fed is `endHash`:
// its own bytes are what follows its start in them.
void EntryScan::Finish(int64_t end, uint64_t endHash, bool closed) {
  span_.end = end;
  span_.hash = ByteHash::Rest(endHash, startHash_, end - span_.start);
  span_.closed = closed;
  state_ = State::kOutside;
  found_(span_);
}

void EntrySequence::Add(const EntryKey& key, uint64_t bytes) {
  hash_ = hash_ * kSequenceBase + KeyHash(key, bytes);
  power_ *= kSequenceBase;
  ++count_;
}

void EntrySequence::Add(const Entry& entry, std::string_view bytes) {
  ByteHash hash;
  hash.Add(bytes);
  Add(KeyOf(entry), hash.value);
}

void EntrySequence::Append(const EntrySequence& other) {
  hash_ = hash_ * other.power_ + other.hash_;
  power_ *= other.power_;
  count_ += other.count_;
}

}  // namespace kiplex
