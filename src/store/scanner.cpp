#include "store/scanner.h"

#include <algorithm>

#include "config/fields.h"
#include "config/line_text.h"
#include "pattern/pattern.h"
#include "store/escape.h"
#include "store/navigation.h"
#include "store/parser.h"

namespace kiplex {

BibReader CurrentBibFile;
std::string LineRemainder;

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// `raw` without its blanks, in lower case, equals the type name.
bool TypeIs(std::string_view raw, const std::string& name) {
  size_t k = 0;
  for (char c : raw) {
    if (c == ' ' || c == '\t') continue;
    if (k == name.size() || LowerAscii(c) != name[k]) return false;
    ++k;
  }
  return k == name.size();
}

}  // namespace

bool IsDeclaredHeader(std::string_view line) {
  size_t open = line.find_first_of("{(");
  if (open == std::string::npos) return false;
  const std::string_view type(line.data() + 1, open - 1);
  for (int i = 1; i <= EntryTypes.count; ++i)
    if (TypeIs(type, EntryTypes.type[i].name)) return true;
  return false;
}

bool NextContentLine(std::string_view& line) {
  while (!CurrentBibFile.AtEnd() && CurrentBibFile.NextLine(line)) {
    size_t first = 0, last = line.size();
    while (first < last && IsSpace(line[first])) ++first;
    while (last > first && IsSpace(line[last - 1])) --last;
    line = line.substr(first, last - first);
    if (!line.empty()) return true;
  }
  return false;
}

void CleanLine(std::string_view line, std::string& out) {
  out.assign(line.data(), line.size());
  if (line.find('\t') != std::string_view::npos)
    for (char& c : out)
      if (c == '\t') c = ' ';
  EncodeEscapes(out);
}

void ReadContentLine(std::string& line) {
  std::string_view raw;
  if (line.empty() && NextContentLine(raw)) CleanLine(raw, line);
}

bool FindNextHeader(std::string& line, Entry& entry) {
  line.swap(LineRemainder);
  LineRemainder.clear();
  std::string_view raw;
  for (;;) {
    entry.headerAt = 0;
    if (line.empty() || line[0] != '@') {
      line.clear();
      if (!CurrentBibFile.AtEnd() && CurrentBibFile.NextLineStartingWith('@', raw)) {
        const size_t at = raw.find('@');
        line.assign(raw.data() + at, raw.size() - at);
      }
    } else {
      // A header behind the end of the entry before it: the line read last
      // holds it, with as many "@" from it on as the remainder holds.
      const auto count = [](std::string_view text) {
        return static_cast<int32_t>(std::count(text.begin(), text.end(), '@'));
      };
      entry.headerAt = std::max(count(CurrentBibFile.LastLineWithEnd()) - count(line), 0);
    }
    if (CurrentBibFile.AtEnd()) {
      line.clear();
      if (ContinueInNextLinkedFile(entry)) continue;
      return false;
    }
    if (IsDeclaredHeader(line)) return true;
    line.clear();
  }
}

void AdvanceToMatch(bool& found, std::string& line, const Pattern& pattern, Entry& entry) {
  if (!found) return;
  Fields.count = Fields.declaredCount;
  int32_t start = entry.entryNumber;
  int lap = 0;
  if (start <= 0) {
    start = 1;
    lap = 1;
  }
  // Under a pattern an entry is first read for the fields the pattern looks
  // at only; one that matches is read again in full from its header.
  const FieldSet tested = pattern.on ? FieldsOfPattern(pattern) : FieldSet();
  enum Step { kNoMatch, kMatch, kEnd };
  auto step = [&]() {
    if (!FindNextHeader(line, entry)) return kEnd;
    ++entry.entryNumber;
    entry.headerLine = CurrentBibFile.LineCount();
    if (entry.entryNumber == start) --lap;
    bool match = true;
    if (pattern.on) {
      const BibReader::Place afterHeader = CurrentBibFile.Here();
      ParseEntryKeeping(entry, line, tested);
      match = MatchPattern(entry, pattern);
      if (match) {
        CurrentBibFile.ReturnTo(afterHeader);
        ParseEntry(entry, line, true);
      }
    }
    if (match) ++entry.matchNumber;
    return match ? kMatch : kNoMatch;
  };
  Step result;
  do result = step();
  while (result == kNoMatch);
  if (result == kEnd) {
    Rewind(entry);
    do result = step();
    while (result == kNoMatch && lap >= 0);
    if (result != kMatch) Rewind(entry);
  }
  found = result == kMatch;
}

}  // namespace kiplex
