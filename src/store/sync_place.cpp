#include "store/sync_place.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "host/filesystem.h"
#include "store/entry_extent.h"

namespace kiplex {

namespace {

bool WholeFiles = false;

constexpr size_t kWindow = 64 << 10;
constexpr int64_t kBlockBytes = 1 << 20;
// How much of a line the test whether it begins an entry looks at: a header
// whose opening delimiter stands further in is not taken for one, which
// only moves the place further back.
constexpr size_t kHeaderBytes = 512;

// Up to `size` bytes of the file from `offset`; how many were read.
size_t ReadAt(host::File& file, int64_t offset, char* buf, size_t size) {
  size_t got = 0;
  return file.ReadAt(offset, buf, size, &got) == 0 ? got : 0;
}

// The line that begins with `text` (as much of it as was read) begins an
// entry, where `following` is the first character other than blanks and line
// ends after it, known to stand before the line where the search began
// ('\0' when it is not known). `following` then becomes the character that
// tells for the line before it.
bool BeginsEntryText(std::string_view text, int32_t line, char& following) {
  const bool whole =
      text.find_first_of("\r\n") != std::string_view::npos || text.size() < kHeaderBytes;
  text = text.substr(0, std::min(text.find_first_of("\r\n"), text.size()));
  const char after = following;
  const bool begins = BeginsEntry(text, line, [after] { return after; });
  const char first = FirstNonBlankChar(text);
  // A line whose first bytes are blanks and whose rest was not read says
  // nothing that makes a line of "@type" alone an entry.
  if (first != '\0') following = first;
  else if (!whole) following = ' ';
  return begins;
}

}  // namespace

SyncPlace SyncPlaceBefore(const std::string& path, int64_t lineStart, int32_t line) {
  host::File file;
  if (WholeFiles || lineStart <= 0 || file.OpenForReading(path) != 0) return {};
  // No larger than the bytes in front of the line: a save near the file's
  // start reads and clears no more.
  std::vector<char> window(static_cast<size_t>(std::min<int64_t>(kWindow, lineStart)));
  std::vector<char> head(kHeaderBytes);
  // Windows are read from the line's start towards the file's start; in
  // each, every LF, and every CR without an LF behind it, stands in front
  // of a line start, taken last to first.
  int64_t nextStart = lineStart;  // of the line after the one looked at
  char behind = '\n';             // the byte behind the window (none yet)
  // What follows the line looked at, before the search's line (a change
  // may come from that line on): a line of "@type" alone is a place only
  // when the first character after it is known and opens the entry.
  char following = '\0';
  for (int64_t windowEnd = lineStart; windowEnd > 0;) {
    const int64_t windowStart =
        std::max<int64_t>(windowEnd - static_cast<int64_t>(window.size()), 0);
    const size_t size = static_cast<size_t>(windowEnd - windowStart);
    if (ReadAt(file, windowStart, window.data(), size) != size) return {};
    const char firstByte = window[0];
    for (size_t k = size; k > 0; --k) {
      const char c = window[k - 1];
      if (c != '\n' && (c != '\r' || (k < size ? window[k] : behind) == '\n')) continue;
      const int64_t start = windowStart + static_cast<int64_t>(k);
      if (start == lineStart) continue;
      if (--line <= 1) return {};
      // The line's first bytes: in the window when it ends there, else
      // read apart.
      std::string_view text;
      if (nextStart <= windowEnd) {
        text = std::string_view(window.data() + k, static_cast<size_t>(nextStart - start));
      } else {
        text = std::string_view(head.data(), ReadAt(file, start, head.data(), kHeaderBytes));
      }
      if (BeginsEntryText(text.substr(0, kHeaderBytes), line, following)) return {start, line};
      nextStart = start;
    }
    behind = firstByte;
    windowEnd = windowStart;
  }
  return {};
}

void SetWholeFileScans(bool whole) { WholeFiles = whole; }
bool WholeFileScans() { return WholeFiles; }

bool ScanFileFrom(const std::string& path, const SyncPlace& from, int64_t to, EntryScan& scan) {
  scan.StartAt(from.line, from.offset);
  if (from.offset >= to) return true;
  host::File file;
  if (file.OpenForReading(path) != 0) return false;
  std::vector<char> block(static_cast<size_t>(std::min<int64_t>(to - from.offset, kBlockBytes)));
  for (int64_t at = from.offset; at < to;) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(to - at, kBlockBytes));
    const size_t got = ReadAt(file, at, block.data(), want);
    if (got == 0) return false;
    scan.Feed(std::string_view(block.data(), got));
    at += static_cast<int64_t>(got);
  }
  scan.AtLineStart();
  return true;
}

}  // namespace kiplex
