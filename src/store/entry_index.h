// The entry index of the current file: checkpoints that forward reading
// leaves every few entries (the entry number, the header line and the byte
// where that line starts), and for the active pattern how many entries
// matched before each checkpoint. Going back, or far ahead, seeks to the
// nearest checkpoint before the target and reads forward from there,
// exactly as reading from the start would arrive. A few bytes per entry;
// dropped whenever the file may have changed. While another file is current
// the index waits in its file's slot. KIPLEX_NO_INDEX=1 turns it off.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/filesystem.h"

namespace kiplex {

class EntryIndex {
 public:
  // An entry whose header line begins with its "@" (no other entry ends on
  // that line): reading resumes there by taking the line again.
  struct Checkpoint {
    int64_t lineStart;   // byte offset of the header line
    int32_t headerLine;  // its line number
    int32_t entryNumber;
  };
  static constexpr int32_t kSpacing = 16;  // entries between checkpoints

  EntryIndex();
  bool enabled;  // false when KIPLEX_NO_INDEX is set to 1

  // Forgets every checkpoint and count.
  void Drop();
  // The current file was opened: the index is kept only for the same file
  // unchanged (name, size, modification time, device and inode).
  void FileOpened(const std::string& name, const host::FileStatus& status);
  // The file on disk is still the one indexed; drops the index otherwise.
  bool StillValid();
  // Bytes were appended to the indexed file, which now has `status`: what
  // stood before them is where it was, so the checkpoints still hold.
  void FileGrew(const host::FileStatus& status);

  // Reading starts at the file's start with no current entry.
  void ReadingFromStart();
  // Reading resumes at checkpoint `at`, counters set as before that entry;
  // `patternKey` is the active pattern's (0: none).
  void ReadingFrom(size_t at, uint64_t patternKey);
  // Reading moved in a way the index cannot follow: nothing is recorded
  // until the next start or checkpoint.
  void Distrust() { entryTrusted_ = false, matchTrust_ = MatchTrust::kNone; }

  // Forward reading found the header of the entry after `entryBefore`
  // (`matchBefore` matching entries before it under the pattern `patternKey`,
  // 0 for none); the header line starts at `lineStart` and ends the reading
  // so far; `fresh`: the line begins with this entry's "@".
  void Found(int32_t entryBefore, int32_t matchBefore, uint64_t patternKey, int64_t lineStart,
             int32_t headerLine, bool fresh);
  // ... and that entry matched the pattern or not.
  void Passed(bool matched) { expectMatch_ += matched ? 1 : 0; }

  // The last checkpoint at or before entry `entryNumber`; -1 when none.
  int Before(int32_t entryNumber) const;
  // The last checkpoint before which fewer than `matchNumber` entries match
  // the pattern `patternKey` (counted); -1 when none.
  int BeforeMatch(uint64_t patternKey, int32_t matchNumber) const;
  // The last checkpoint at or before entry `entryNumber` before which the
  // entries matching the pattern `patternKey` are counted; -1 when none.
  int BeforeCounted(uint64_t patternKey, int32_t entryNumber) const;
  // The last checkpoint whose header line is at or before `line`; -1 when none.
  int BeforeLine(int32_t line) const;
  const Checkpoint& At(size_t i) const { return points_[i]; }
  int32_t MatchesBefore(size_t i) const { return matchesBefore_[i]; }
  size_t Size() const { return points_.size(); }
  size_t CountedSize() const { return matchesBefore_.size(); }

 private:
  enum class MatchTrust { kNone, kFromStart, kCounting };

  std::vector<Checkpoint> points_;
  std::vector<int32_t> matchesBefore_;  // for points_[0..], under matchKey_
  uint64_t matchKey_ = 0;
  std::string name_;
  host::FileStatus status_;
  bool hasFile_ = false;

  // Whether the reading since the last start or checkpoint was followed
  // entry by entry, and what the next entry's counters must then be.
  bool entryTrusted_ = false;
  MatchTrust matchTrust_ = MatchTrust::kNone;
  int32_t expectEntry_ = 0, expectMatch_ = 0;
  size_t next_ = 0;  // the first checkpoint past the reading
};

}  // namespace kiplex
