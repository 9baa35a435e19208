#include "dump/text_between.h"

#include <string_view>

#include "store/bib_reader.h"
#include "store/entry_extent.h"
#include "store/line_ends.h"

namespace kiplex {

namespace {

// The bytes behind an entry's closing delimiter up to where the next one
// begins, as lines.
std::vector<std::string> LinesOf(std::string_view text) {
  std::vector<std::string> lines;
  const size_t firstEnd = text.find_first_of("\r\n");
  const std::string_view rest = text.substr(0, firstEnd);
  const bool blankRest = rest.find_first_not_of(" \t") == std::string_view::npos;
  if (blankRest)
    text.remove_prefix(firstEnd == std::string_view::npos ? text.size()
                                                          : firstEnd + LineEndSize(text, firstEnd));
  while (!text.empty()) {
    const size_t end = text.find_first_of("\r\n");
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + LineEndSize(text, end));
  }
  return lines;
}

}  // namespace

std::vector<std::vector<std::string>> TextBehindEntries(const std::string& fileName) {
  std::vector<std::vector<std::string>> behind;
  BibReader reader;
  if (reader.Open(fileName) != 0) return behind;
  std::string pending;  // the bytes read from `pendingFrom` on
  int64_t pendingFrom = 0;
  bool any = false;
  EntryScan scan([&](const EntrySpan& span) {
    if (any)
      behind.push_back(LinesOf(
          std::string_view(pending).substr(0, static_cast<size_t>(span.start - pendingFrom))));
    any = true;
    pending.erase(0, static_cast<size_t>(span.end - pendingFrom));
    pendingFrom = span.end;
  });
  std::string_view line;
  while (reader.NextLine(line)) {
    const std::string_view whole = reader.LastLineWithEnd();
    pending.append(whole);
    scan.Line(whole);
  }
  scan.End();
  if (any) behind.push_back(LinesOf(pending));
  return behind;
}

}  // namespace kiplex
