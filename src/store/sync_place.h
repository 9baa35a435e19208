// Places where the entry scan of a file can begin afresh and see from there
// on exactly what the scan from the file's start sees: the file's start, and
// the start of every line that begins an entry (whatever entry was open
// ends with the line before it). A rebuild scans only from such a place
// before its change to such a place behind it.
#pragma once

#include <cstdint>
#include <string>

#include "store/entry_extent.h"

namespace kiplex {

struct SyncPlace {
  int64_t offset = 0;  // where the line begins
  int32_t line = 1;    // its number
};

// The last such place before the line numbered `line` that begins at byte
// `lineStart` of the file at `path`, found by reading back from there; the
// file's start when there is none (or the file cannot be read, or the test
// seam below is on).
SyncPlace SyncPlaceBefore(const std::string& path, int64_t lineStart, int32_t line);

// The bytes of the file at `path` from the place up to byte `to` (where a
// line begins, or the file's end) fed to `scan`, begun at the place; false
// when they cannot all be read.
bool ScanFileFrom(const std::string& path, const SyncPlace& from, int64_t to, EntryScan& scan);

// Test seam: the scans of a change run over the whole files, from their
// start to their end, instead of the stretch around the change.
void SetWholeFileScans(bool whole);
bool WholeFileScans();

}  // namespace kiplex
