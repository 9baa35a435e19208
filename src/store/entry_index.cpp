/*
 * Remembers where some entries of a file begin, so that a later reading can start at one of them
 * instead of at the top. ReadingFromStart or ReadingFrom sets what a reading should meet, and
 * Found then adds checkpoints or checks the known ones. The lookups return an index into the
 * checkpoints, -1 for none. Match counts, held for one pattern at a time, run parallel to the
 * checkpoints and may cover fewer of them.
 */
#include "store/entry_index.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kiplex {

EntryIndex::EntryIndex() {
  const char* off = std::getenv("KIPLEX_NO_INDEX");
  // Exactly "1" turns the index off; unset or "0" leaves it on.
  enabled = !(off && std::strcmp(off, "1") == 0);
}

void EntryIndex::Drop() {
  points_.clear();
  points_.shrink_to_fit();
  matchesBefore_.clear();
  matchesBefore_.shrink_to_fit();
  matchKey_ = 0;
  hasFile_ = false;
  Distrust();
  next_ = 0;
}

void EntryIndex::FileOpened(const std::string& name, const host::FileStatus& status) {
  if (hasFile_ && (name != name_ || !host::SameStatus(status, status_))) Drop();
  name_ = name;
  status_ = status;
  hasFile_ = true;
}

bool EntryIndex::StillValid() {
  if (!hasFile_ || points_.empty()) return false;
  host::FileStatus now;
  // A Stat that fails counts as a change too and drops the index.
  if (host::Stat(name_, &now) == 0 && host::SameStatus(now, status_)) return true;
  Drop();
  return false;
}

void EntryIndex::FileGrew(const host::FileStatus& status) {
  status_ = status;
  Distrust();
}

void EntryIndex::ReadingFromStart() {
  entryTrusted_ = true;
  matchTrust_ = MatchTrust::kFromStart;
  expectEntry_ = expectMatch_ = 0;
  next_ = 0;
}

void EntryIndex::ReadingFrom(size_t at, uint64_t patternKey) {
  entryTrusted_ = true;
  // Found is given the number of entries before the one it reports: a start at entry 101 expects
  // 100.
  expectEntry_ = points_[at].entryNumber - 1;
  const bool counted = patternKey != 0 && patternKey == matchKey_ && at < matchesBefore_.size();
  matchTrust_ = counted ? MatchTrust::kCounting : MatchTrust::kNone;
  expectMatch_ = counted ? matchesBefore_[at] : expectEntry_;
  next_ = at;
}

void EntryIndex::Found(int32_t entryBefore, int32_t matchBefore, uint64_t patternKey,
                       int64_t lineStart, int32_t headerLine, bool fresh) {
  if (!entryTrusted_ || entryBefore != expectEntry_) Distrust();
  if (patternKey == 0) {
    matchTrust_ = MatchTrust::kNone;
  } else if (matchTrust_ == MatchTrust::kFromStart) {
    // Counts of another pattern can't be continued; a reading from the start replaces them.
    if (patternKey != matchKey_) {
      matchesBefore_.clear();
      matchKey_ = patternKey;
    }
    matchTrust_ = matchBefore == expectMatch_ ? MatchTrust::kCounting : MatchTrust::kNone;
  } else if (matchTrust_ == MatchTrust::kCounting &&
             (patternKey != matchKey_ || matchBefore != expectMatch_)) {
    matchTrust_ = MatchTrust::kNone;
  }
  expectEntry_ = entryBefore + 1;
  expectMatch_ = matchBefore;
  if (!entryTrusted_) return;
  const int32_t number = entryBefore + 1;
  while (next_ < points_.size() && points_[next_].entryNumber < number) ++next_;
  size_t at = next_;
  if (at < points_.size() && points_[at].entryNumber == number) {
    // Passing a checkpoint: it must be where reading finds the entry again.
    if (points_[at].lineStart != lineStart || points_[at].headerLine != headerLine) {
      Drop();
      return;
    }
  } else if (at == points_.size() && fresh &&
             (points_.empty() || number >= points_.back().entryNumber + kSpacing)) {
    // Added only behind the last checkpoint, which keeps entry numbers ascending for the binary
    // searches.
    points_.push_back({lineStart, headerLine, number});
  } else {
    return;
  }
  ++next_;
  // A count is stored only at its checkpoint's own index; after a gap, later counts would pair
  // with the wrong checkpoints.
  if (matchTrust_ == MatchTrust::kCounting && at == matchesBefore_.size())
    matchesBefore_.push_back(matchBefore);
}

int EntryIndex::Before(int32_t entryNumber) const {
  const auto it =
      std::upper_bound(points_.begin(), points_.end(), entryNumber,
                       [](int32_t n, const Checkpoint& c) { return n < c.entryNumber; });
  // With checkpoints at entries 1, 101 and 201, entry 101 gives index 1 and entry 100 gives 0.
  return static_cast<int>(it - points_.begin()) - 1;
}

int EntryIndex::BeforeMatch(uint64_t patternKey, int32_t matchNumber) const {
  if (patternKey == 0) return Before(matchNumber);
  if (patternKey != matchKey_) return -1;
  // Fewer matches than the one sought must precede the checkpoint: with counts 0, 3, 7, match 3
  // gives index 0, since it lies before checkpoint 1.
  const auto it = std::lower_bound(matchesBefore_.begin(), matchesBefore_.end(), matchNumber);
  return static_cast<int>(it - matchesBefore_.begin()) - 1;
}

int EntryIndex::BeforeCounted(uint64_t patternKey, int32_t entryNumber) const {
  if (patternKey == 0 || patternKey != matchKey_) return -1;
  // Index 5 with only three counts stored gives 2; with none stored, -1.
  return std::min(Before(entryNumber), static_cast<int>(matchesBefore_.size()) - 1);
}

int EntryIndex::BeforeLine(int32_t line) const {
  const auto it = std::upper_bound(points_.begin(), points_.end(), line,
                                   [](int32_t n, const Checkpoint& c) { return n < c.headerLine; });
  return static_cast<int>(it - points_.begin()) - 1;
}

}  // namespace kiplex
