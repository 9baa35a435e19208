#include "store/navigation.h"

#include <algorithm>
#include <cstdint>

#include "bib/find_text.h"
#include "bib/line_text.h"
#include "bib/pattern.h"
#include "config/parameters.h"
#include "files/io_error.h"
#include "store/entry_index.h"
#include "store/find_filter.h"
#include "store/parser.h"
#include "store/scanner.h"
#include "store/store.h"

namespace kiplex {

namespace {

bool ContainsFolded(const std::string& text, const std::string& what) {
  if (what.size() > text.size()) return false;
  for (size_t i = 0; i + what.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < what.size() && LowerAscii(text[i + k]) == LowerAscii(what[k])) ++k;
    if (k == what.size()) return true;
  }
  return false;
}

// The key in a header line equals `key`, letter case aside.
bool KeyEquals(const std::string& header, const std::string& key) {
  size_t open = FindAny(header, "{(");
  if (open == std::string::npos) return false;
  size_t k = 0;
  for (size_t i = open + 1; i < header.size() && header[i] != ','; ++i) {
    if (header[i] == ' ' || header[i] == '\t') continue;
    if (k == key.size() || LowerAscii(header[i]) != LowerAscii(key[k])) return false;
    ++k;
  }
  return k == key.size();
}

// One step forward; the fields of each entry passed are read when the
// pattern is off and AlwaysReadFields is on.
void Step(Store& store, Entry& entry, bool withFields, const Pattern& pattern, bool& ok) {
  AdvanceToMatch(store, ok, store.reachedLine, pattern, entry);
  if (ok && !pattern.on && Params.alwaysReadFields)
    ParseEntry(store, entry, store.reachedLine, withFields);
}

void Forward(Store& store, Entry& entry, int32_t number, bool withFields, const Pattern& pattern,
             bool& ok) {
  while (ok && entry.matchNumber < number) {
    const int32_t before = entry.matchNumber;
    Step(store, entry, withFields, pattern, ok);
    if (entry.matchNumber != before + 1) break;  // wrapped around
  }
}

void ParseReached(Store& store, Entry& entry, bool withFields, const Pattern& pattern) {
  if (entry.matchNumber == 0 || pattern.on || Params.alwaysReadFields) return;
  ParseEntry(store, entry, store.reachedLine, withFields);
}

// Reading of the open file goes on at checkpoint `at`, the counters those of
// the entry before it (matchNumber under the pattern `key`, when not 0).
void ResumeAtCheckpoint(Store& store, Entry& entry, uint64_t key, int at) {
  store.ResumeAt(at);
  store.index.ReadingFrom(at, key);
  entry.entryNumber = store.index.At(at).entryNumber - 1;
  entry.matchNumber = key == 0 ? entry.entryNumber : store.index.MatchesBefore(at);
}

// Reading of the open file goes on from the index's last checkpoint before
// the entry with this matchNumber (this entryNumber with the pattern off),
// when the entry lies behind the current one, or far enough ahead that the
// seek saves reading. The counters become those of the entry before the
// checkpoint, as reading from the start would have left them. True when
// it moved.
// The file on disk is compared with the indexed one only when a checkpoint
// would be used: a step of reading forward passes checkpoints, and checks
// them, without it.
bool SeekBefore(Store& store, Entry& entry, const Pattern& pattern, int32_t number) {
  if (!store.IndexInUse() || !store.reader.IsOpen()) return false;
  const uint64_t key = PatternKey(pattern);
  const int at = store.index.BeforeMatch(key, number);
  if (at < 0) return false;
  const EntryIndex::Checkpoint c = store.index.At(at);
  const int32_t current = key == 0 ? entry.entryNumber : entry.matchNumber;
  if (current == number) return false;
  if (current < number && c.entryNumber <= entry.entryNumber + EntryIndex::kSpacing) return false;
  if (!store.index.StillValid()) return false;
  ResumeAtCheckpoint(store, entry, key, at);
  return true;
}

}  // namespace

void Rewind(Store& store, Entry& entry) {
  entry.matchNumber = 0;
  entry.entryNumber = 0;
  if (store.files.link) {
    store.MakeLinkedCurrent(1);
    store.files.slot[store.files.current].matchBase = 0;
    store.files.slot[store.files.current].entryBase = 0;
  }
  store.OpenCurrent();
  store.index.ReadingFromStart();
}

bool ContinueInNextLinkedFile(Store& store, Entry& entry) {
  if (!store.files.link || store.files.linkPosition >= store.files.linkCount) return false;
  store.MakeLinkedCurrent(store.files.linkPosition + 1);
  BibFile& file = store.files.slot[store.files.current];
  file.entryBase = entry.entryNumber;
  file.matchBase = entry.matchNumber;
  store.OpenCurrent();
  return true;
}

void GotoEntry(Store& store, Entry& entry, int32_t number, bool withFields,
               const std::string& label, const Pattern& pattern, bool& ok) {
  ok = true;
  if (label.empty()) {
    const int32_t start = entry.matchNumber;
    if (number == start) return;
    if (number < start) {
      if (store.files.link && store.files.linkPosition > 1) {
        int position = store.files.linkPosition;
        while (position > 1 &&
               store.files.slot[store.files.linkOrder[position]].matchBase >= number)
          --position;
        if (position == 1) {
          Rewind(store, entry);
        } else {
          store.MakeLinkedCurrent(position);
          store.OpenCurrent();
          entry.matchNumber = store.files.slot[store.files.current].matchBase;
          entry.entryNumber = store.files.slot[store.files.current].entryBase;
        }
      } else if (!SeekBefore(store, entry, pattern, number)) {
        Rewind(store, entry);
      }
    } else {
      SeekBefore(store, entry, pattern, number);
    }
    Forward(store, entry, number, withFields, pattern, ok);
    ParseReached(store, entry, withFields, pattern);
    return;
  }

  const bool exact = label.size() >= 2 && label.front() == '<' && label.back() == '>';
  const std::string key = exact ? label.substr(1, label.size() - 2) : label;
  // The search stops after it has come round to where it started (the
  // start entry itself is looked at once more).
  const int32_t startEntry = entry.entryNumber > 0 ? entry.entryNumber : 1;
  int32_t previous = entry.entryNumber;
  bool wrapped = false, matched = false;
  for (;;) {
    Step(store, entry, withFields, pattern, ok);
    if (!ok) break;
    if (entry.entryNumber <= previous) wrapped = true;
    previous = entry.entryNumber;
    matched = exact ? KeyEquals(store.reachedLine, key) : ContainsFolded(store.reachedLine, key);
    if (matched || (wrapped && entry.entryNumber >= startEntry)) break;
  }
  if (!matched) ok = false;
  ParseReached(store, entry, withFields, pattern);
}

void RestorePosition(Store& store, Entry& entry, Pattern& pattern, int32_t matchNumber,
                     int32_t entryNumber) {
  if (entry.matchNumber == matchNumber) return;
  const bool wasOn = pattern.on;
  pattern.on = false;
  if (!SeekBefore(store, entry, pattern, entryNumber) && entry.entryNumber > entryNumber)
    Rewind(store, entry);
  bool ok = true, moved = false;
  while (ok && entry.entryNumber < entryNumber) {
    const int32_t before = entry.entryNumber;
    AdvanceToMatch(store, ok, store.reachedLine, pattern, entry);
    moved = true;
    if (entry.entryNumber != before + 1) break;  // wrapped around
  }
  if (moved && ok) ParseEntry(store, entry, store.reachedLine, true);
  pattern.on = wasOn;
  entry.matchNumber = matchNumber;
}

bool SeekBeforeLine(Store& store, Entry& entry, const Pattern& pattern, int32_t line) {
  if (!store.IndexInUse() || !store.reader.IsOpen()) return false;
  const uint64_t key = PatternKey(pattern);
  int at = store.index.BeforeLine(line);
  if (key != 0) at = std::min(at, store.index.BeforeCounted(key, INT32_MAX));
  if (at < 0 || store.index.At(at).entryNumber <= entry.entryNumber) return false;
  if (!store.index.StillValid()) return false;
  ResumeAtCheckpoint(store, entry, key, at);
  return true;
}

void CountToEntry(Store& store, Entry& entry, const Pattern& pattern, int32_t entryNumber) {
  const int at = store.IndexInUse() && store.reader.IsOpen() && store.index.StillValid()
                     ? store.index.BeforeCounted(PatternKey(pattern), entryNumber)
                     : -1;
  if (at >= 0) ResumeAtCheckpoint(store, entry, PatternKey(pattern), at);
  else Rewind(store, entry);
  bool ok = true;
  while (ok && entry.entryNumber < entryNumber) {
    const int32_t before = entry.entryNumber;
    GotoEntry(store, entry, entry.matchNumber + 1, true, "", pattern, ok);
    if (entry.entryNumber <= before) break;
  }
}

FindOutcome FindEntry(Store& store, Entry& entry, Pattern& pattern, const FindText& text,
                      bool backward) {
  const int32_t oldEntry = entry.entryNumber, oldMatch = entry.matchNumber;
  FindFilter filter(text);
  auto notFound = [&]() {
    RestorePosition(store, entry, pattern, oldMatch, oldEntry);
    return FindOutcome::kNotFound;
  };
  if (!backward) {
    bool ok = true;
    AdvanceToMatch(store, ok, store.reachedLine, pattern, entry, &filter);
    if (!ok) return notFound();
    return entry.entryNumber > oldEntry ? FindOutcome::kFound : FindOutcome::kWrapped;
  }
  // Back: the file is read forward from its start; the last entry found
  // before the current one wins, or else the last one of the file.
  struct Hit {
    int32_t match = 0, entry = 0;
  } before, last;
  Rewind(store, entry);
  for (;;) {
    const int32_t previous = entry.entryNumber;
    bool ok = true;
    AdvanceToMatch(store, ok, store.reachedLine, pattern, entry, &filter);
    if (!ok) return notFound();
    if (entry.entryNumber <= previous) break;  // came round to the start
    const Hit hit{entry.matchNumber, entry.entryNumber};
    if (hit.entry < oldEntry) before = hit;
    else if (before.entry != 0) break;
    else last = hit;
  }
  const Hit target = before.entry != 0 ? before : last;
  if (target.entry == 0) return notFound();
  RestorePosition(store, entry, pattern, target.match, target.entry);
  return before.entry != 0 ? FindOutcome::kFound : FindOutcome::kWrapped;
}

}  // namespace kiplex
