#include "store/entry_sequence.h"

#include "bib/line_text.h"
#include "bib/entry.h"
#include "store/scanner.h"

namespace kiplex {

namespace {

constexpr uint64_t kBase = 0x100000001B3ULL * 2 + 1;  // odd: the powers never vanish

uint64_t KeyHash(const EntryKey& key) {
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
  return h;
}

// Tabs as blanks and the blanks at the end taken away, as the parser reads
// a header line.
std::string CleanHeader(std::string_view header) {
  std::string h(header);
  for (char& c : h)
    if (c == '\t') c = ' ';
  while (!h.empty() && h.back() == ' ') h.pop_back();
  return h;
}

// A content line as the parser reads it: tabs as blanks, trimmed.
std::string CleanContent(std::string_view line) {
  std::string s = CleanHeader(line);
  const size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

void AssignWithoutBlanks(std::string& out, std::string_view in, bool lower) {
  out.clear();
  for (char c : in)
    if (c != ' ') out += lower ? LowerAscii(c) : c;
}

}  // namespace

void EntrySequence::Add(const EntryKey& key) {
  hash_ = hash_ * kBase + KeyHash(key);
  power_ *= kBase;
  ++count_;
}

void EntrySequence::Append(const EntrySequence& other) {
  hash_ = hash_ * other.power_ + other.hash_;
  power_ *= other.power_;
  count_ += other.count_;
}

bool KeyContinues(std::string_view header) {
  size_t open = header.find_first_of("{(");
  if (open == std::string_view::npos) open = header.size();
  return header.find(',', open) == std::string_view::npos &&
         header.find_first_of("})", open) == std::string_view::npos;
}

EntryKey HeaderKey(std::string_view header, std::string_view continuation) {
  EntryKey key;
  const size_t open = header.find_first_of("{(");
  const size_t comma = open == std::string_view::npos ? open : header.find(',', open);
  if (comma != std::string_view::npos) {
    // The usual header: type and key stand before the first comma.
    for (char c : header.substr(1, open - 1))
      if (c != ' ' && c != '\t') key.type += LowerAscii(c);
    for (char c : header.substr(open + 1, comma - open - 1))
      if (c != ' ' && c != '\t') key.label += c;
    if (key.label.empty()) key.label = kUnNamedLabel;
    return key;
  }
  std::string h = CleanHeader(header);
  size_t at = h.find_first_of("{(");
  if (at == std::string::npos) at = h.size();
  size_t close = h.find_first_of("})", at);
  size_t end = close;
  if (close == std::string::npos) {
    h += CleanContent(continuation);
    end = h.find(',', at);
    if (end == std::string::npos) end = h.size();
  }
  AssignWithoutBlanks(key.type, std::string_view(h).substr(1, at > 0 ? at - 1 : 0), true);
  const size_t from = std::min(at + 1, end);
  AssignWithoutBlanks(key.label, std::string_view(h).substr(from, end - from), false);
  if (key.label.empty()) key.label = kUnNamedLabel;
  return key;
}

std::string_view HeaderPart(std::string_view line, int32_t lineNumber) {
  size_t k = 0;
  if (lineNumber == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") k = 3;
  while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k;
  if (k == line.size() || line[k] != '@') return {};
  return line.substr(k);
}

void ScanHeaders(BibReader& reader, const HeaderScan::Found& found, EntryKey* lastLine,
                 bool* hasLastLine) {
  *hasLastLine = false;
  std::string_view line;
  std::string header;
  while (reader.NextLineStartingWith('@', line)) {
    const int32_t number = reader.LineCount();
    const std::string_view part = HeaderPart(line, number);
    if (part.empty() || !IsDeclaredHeader(part)) continue;
    if (reader.AtEnd()) {
      *lastLine = HeaderKey(part, {});
      *hasLastLine = true;
      return;
    }
    if (!KeyContinues(part)) {
      found(number, HeaderKey(part, {}));
      continue;
    }
    // The key goes on in the next line that is not empty.
    header.assign(part);
    std::string_view next;
    bool got = false;
    while (!got && reader.NextLine(next)) got = !CleanContent(next).empty();
    found(number, HeaderKey(header, got ? next : std::string_view()));
  }
}

void HeaderScan::Report() {
  found_(pendingLine_, HeaderKey(pendingText_, {}));
  pending_ = false;
}

void HeaderScan::Line(std::string_view line) {
  ++lines_;
  if (pending_) {
    if (needsKey_) {
      if (CleanContent(line).empty()) return;  // the key goes on after empty lines
      found_(pendingLine_, HeaderKey(pendingText_, line));
      pending_ = false;
      return;  // the line that carried the key is read as part of its entry
    }
    Report();
  }
  const std::string_view header = HeaderPart(line, lines_);
  if (header.empty() || !IsDeclaredHeader(header)) return;
  pending_ = true;
  pendingLine_ = lines_;
  pendingText_.assign(header);
  needsKey_ = KeyContinues(header);
}

void HeaderScan::End() {
  hasLast_ = false;
  if (!pending_) return;
  if (pendingLine_ == lines_) {
    last_ = HeaderKey(pendingText_, {});
    hasLast_ = true;
  } else {
    found_(pendingLine_, HeaderKey(pendingText_, {}));  // its key ran to the file's end
  }
  pending_ = false;
}

}  // namespace kiplex
