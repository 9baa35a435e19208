// Drives the store as the program's moves do, for bench/run.sh. Each
// command prints the seconds its measured part took on standard output
// (after the count, for count), the details on standard error:
//   kiplex_bench FILE count [TERM]       matching entries (a whole pass)
//   kiplex_bench FILE countcmd [TERM]    Misc > Count: each entry reached with its fields
//   kiplex_bench FILE validate           Validate's pass: "ENTRIES PROBLEMS SECONDS"
//   kiplex_bench FILE goto N [TERM]      start, then Goto Number N
//   kiplex_bench FILE back N [TERM]      start, Goto Number N, then Back
//   kiplex_bench FILE backs N K [TERM]   start, Goto Number N, then K Backs
//   kiplex_bench FILE walk N             Next from the first entry to N, then
//                                        Back to the first: "forward back"
//   kiplex_bench FILE overview N [TERM]  at N, the overview's page past the
//                                        last entry and the return to N
//   kiplex_bench FILE replace N          start, Goto Number N, Replace it by
//                                        itself (the first change: with the .bak)
//   kiplex_bench FILE rebuild N          the same with the backup already made
//   kiplex_bench FILE twice N            two Replaces in one run: the second
//   kiplex_bench FILE edit1 N yes|no     one character of entry N's first
//                                        value changed and saved, with
//                                        keeplayout as given: the bytes of
//                                        the file that changed
//   kiplex_bench FILE find TEXT          start at the first entry, then Find
//                                        TEXT forward (no entry holding it: a
//                                        whole lap of the file)
// With TERM, the pattern "author contains TERM" is on. KIPLEX_NO_INDEX=1
// reads without the entry index.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bib/fields.h"
#include "bib/find_text.h"
#include "bib/pattern.h"
#include "config/parameters.h"
#include "core/user_reporter.h"
#include "files/filenames.h"
#include "host/clock.h"
#include "host/headless_terminal.h"
#include "lists/listed_entry.h"
#include "store/navigation.h"
#include "store/rebuild.h"
#include "store/scanner.h"
#include "store/store.h"
#include "store/validate.h"
#include "tui/input.h"
#include "tui/screen.h"

using namespace kiplex;

namespace {

using WallClock = std::chrono::steady_clock;

double Seconds(WallClock::time_point from) {
  return std::chrono::duration<double>(WallClock::now() - from).count();
}

bool Goto(Store& store, Entry& entry, const Pattern& pattern, int32_t n) {
  bool ok = true;
  GotoEntry(store, entry, n, true, "", pattern, ok);
  return ok && entry.matchNumber == n;
}

bool Back(Store& store, Entry& entry, const Pattern& pattern) {
  if (entry.matchNumber < 2) return false;
  return Goto(store, entry, pattern, entry.matchNumber - 1);
}

// Replaces the entry by itself, as cOpy and Replace do; any box (none is
// expected) is answered with Enter.
bool ReplaceCurrent(Store& store, Entry& entry, Pattern& pattern) {
  Entry copy = entry;
  return RewriteEntry(store, copy.headerLine, copy, RewriteMode::kReplace, pattern, entry.label,
                      TheUserReporter()) == SaveOutcome::kSaved;
}

// The last character of the entry's first value that is not empty made
// another one, as typed in the field editor.
bool EditOneCharacter(Entry& entry) {
  for (int s = 1; s <= entry.slotCount; ++s) {
    std::string& v = entry.slotValue[s];
    if (v.empty() || entry.IsRaw(s)) continue;
    v.back() = v.back() == 'x' ? 'y' : 'x';
    entry.slotEdited[s] = 1;
    return true;
  }
  return false;
}

std::string Contents(const std::string& path) {
  std::string text;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char block[1 << 16];
    for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) text.append(block, n);
    std::fclose(f);
  }
  return text;
}

// The bytes that differ between two texts: all between their common
// beginning and their common end, of the longer.
size_t BytesChanged(const std::string& a, const std::string& b) {
  size_t p = 0;
  while (p < a.size() && p < b.size() && a[p] == b[p]) ++p;
  size_t q = 0;
  while (q < a.size() - p && q < b.size() - p && a[a.size() - 1 - q] == b[b.size() - 1 - q]) ++q;
  return std::max(a.size(), b.size()) - p - q;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: kiplex_bench FILE count|validate|goto N|back N|backs N K|walk N|"
                 "overview N|replace N|rebuild N|twice N [TERM]|find TEXT\n");
    return 2;
  }
  const std::string file = argv[1], op = argv[2];
  const int32_t n =
      (op != "count" && op != "countcmd" && op != "find" && argc > 3) ? std::atoi(argv[3]) : 0;
  const int32_t k = (op == "backs" && argc > 4) ? std::atoi(argv[4]) : 0;
  const int termArg = op == "count" || op == "countcmd" ? 3
                      : op == "backs" || op == "edit1"  ? 5
                                                        : 4;
  for (const char* f : {"author", "title", "journal", "year", "month", "volume", "number", "pages",
                        "publisher", "address", "booktitle", "editor", "note", "url", "doi"})
    Fields.decl[++Fields.count].name = f;
  Fields.declaredCount = Fields.count;
  for (const char* t : {"article", "book", "booklet", "conference", "inbook", "incollection",
                        "inproceedings", "manual", "mastersthesis", "misc", "phdthesis",
                        "proceedings", "techreport", "unpublished", "periodical"})
    EntryTypes.type[++EntryTypes.count].name = t;
  Pattern pattern;
  if (argc > termArg) {
    pattern.tokenCount = pattern.termCount = pattern.stackDepth = 1;
    pattern.tokens[1] = 1;
    pattern.fieldCounts[1] = 1;
    pattern.fieldLists[1][1] = 1;
    pattern.SetTerm(1, argv[termArg]);
    pattern.on = true;
  }
  Store store;
  store.files.slot[1].name = store.files.currentName = file;
  Entry entry;
  auto t0 = WallClock::now();
  if (op == "validate") {
    const Validation v = ValidateFiles({file}, {});
    std::printf("%d %zu %.6f\n", v.entries, v.problems.size(), Seconds(t0));
    return 0;
  }
  Rewind(store, entry);
  bool ok = true;
  if (op == "count") {
    std::string line;
    int32_t count = 0;
    for (;;) {
      const int32_t before = entry.matchNumber;
      AdvanceToMatch(store, ok, line, pattern, entry);
      if (!ok || entry.matchNumber != before + 1) break;
      count = entry.matchNumber;
    }
    std::printf("%d %.6f\n", count, Seconds(t0));
    return 0;
  }
  if (op == "find") {
    ok = Goto(store, entry, pattern, 1);
    const auto t1 = WallClock::now();
    const FindOutcome outcome =
        FindEntry(store, entry, pattern, FindText(argc > 3 ? argv[3] : "", store.macros), false);
    std::fprintf(stderr, "%s at %d (%s)\n",
                 outcome == FindOutcome::kNotFound  ? "not found"
                 : outcome == FindOutcome::kWrapped ? "wrapped"
                                                    : "found",
                 entry.matchNumber, entry.label.c_str());
    std::printf("%.6f\n", Seconds(t1));
    return ok ? 0 : 1;
  }
  if (op == "countcmd") {
    int32_t count = 0;
    for (ok = Goto(store, entry, pattern, 1); ok; ok = Goto(store, entry, pattern, count + 1))
      count = entry.matchNumber;
    std::printf("%d %.6f\n", count, Seconds(t0));
    return 0;
  }
  if (op == "walk") {
    for (int32_t i = 1; i <= n; ++i) Goto(store, entry, pattern, i);
    const double forward = Seconds(t0);
    const auto t1 = WallClock::now();
    while (Back(store, entry, pattern)) {
    }
    std::printf("%.6f %.6f\n", forward, Seconds(t1));
    std::fprintf(stderr, "walked to %d and back to %d\n", n, entry.matchNumber);
    return 0;
  }
  ok = Goto(store, entry, pattern, n);
  const double reached = Seconds(t0);
  auto t1 = WallClock::now();
  if (op == "replace" || op == "rebuild" || op == "twice" || op == "edit1") {
    FakeClock clock;
    HeadlessTerminal terminal(clock);
    terminal.SetIdleHandler([&terminal](int) { terminal.PushKeys("\r"); });
    SetClock(&clock);
    SetTerminal(&terminal);
    InitScreen();
    store.auxFileName = DirectoryOf(file) + "kiplex_bench.aux";
    store.files.backupDone = op == "rebuild";
    t1 = WallClock::now();
    if (op == "edit1") {
      Params.keepLayout = argc > 4 && std::string(argv[4]) == "yes";
      const std::string before = Contents(file);
      Entry copy = entry;
      const bool saved = EditOneCharacter(copy) &&
                         RewriteEntry(store, copy.headerLine, copy, RewriteMode::kReplace, pattern,
                                      entry.label, TheUserReporter()) == SaveOutcome::kSaved;
      std::printf("%zu\n", BytesChanged(before, Contents(file)));
      RestoreScreen();
      return saved ? 0 : 1;
    }
    bool saved = ReplaceCurrent(store, entry, pattern);
    if (op == "twice") {
      t1 = WallClock::now();
      saved = saved && ReplaceCurrent(store, entry, pattern);
    }
    std::printf("%.6f\n", Seconds(t1));
    std::fprintf(stderr, "replaced %d (%s), reached in %.3f s\n", entry.matchNumber,
                 entry.label.c_str(), reached);
    RestoreScreen();
    return saved ? 0 : 1;
  }
  if (op == "back") {
    Back(store, entry, pattern);
  } else if (op == "backs") {
    for (int32_t i = 0; i < k; ++i) Back(store, entry, pattern);
  } else if (op == "overview") {
    // The page from the last entry runs past it (round to the first); Esc
    // brings the entry of before back.
    const int32_t match = entry.matchNumber, number = entry.entryNumber;
    MoveToNumber(store, entry, match + 1, true, pattern);
    t1 = WallClock::now();
    ReturnToEntry(store, entry, pattern, match, number);
    ok = ok && entry.matchNumber == match;
  }
  std::printf("%.6f\n", op == "goto" ? reached : Seconds(t1));
  std::fprintf(stderr, "at %d (%s), reached in %.3f s\n", entry.matchNumber, entry.label.c_str(),
               reached);
  return ok ? 0 : 1;
}
