// Drives the store as the program's moves do, for bench/run.sh:
//   kiplex_bench FILE count [TERM]     matching entries (a whole pass)
//   kiplex_bench FILE goto N [TERM]    start, then Goto Number N
//   kiplex_bench FILE back N [TERM]    start, Goto Number N, then Back
//   kiplex_bench FILE replace N        start, Goto Number N, Replace it by
//                                      itself (the first change: with the .bak)
//   kiplex_bench FILE rebuild N        the same with the backup already made
// With TERM, the pattern "author contains TERM" is on.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tui/colours.h"
#include "bib/fields.h"
#include "host/clock.h"
#include "host/headless_terminal.h"
#include "bib/pattern.h"
#include "core/user_reporter.h"
#include "store/aux_file.h"
#include "store/store.h"
#include "files/filenames.h"
#include "store/navigation.h"
#include "store/rebuild.h"
#include "store/scanner.h"
#include "tui/input.h"
#include "tui/screen.h"

using namespace kiplex;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kiplex_bench FILE count|goto N|back N [TERM]\n");
    return 2;
  }
  const std::string file = argv[1], op = argv[2];
  const int32_t n = (op != "count" && argc > 3) ? std::atoi(argv[3]) : 0;
  const int termArg = op == "count" ? 3 : 4;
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
  const auto t0 = std::chrono::steady_clock::now();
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
    std::printf("%d\n", count);
    return 0;
  }
  GotoEntry(store, entry, n, true, "", pattern, ok);
  const auto t1 = std::chrono::steady_clock::now();
  if (op == "replace" || op == "rebuild") {
    // Any box (none is expected) is answered with Enter.
    FakeClock clock;
    HeadlessTerminal terminal(clock);
    terminal.SetIdleHandler([&terminal](int) { terminal.PushKeys("\r"); });
    SetClock(&clock);
    SetTerminal(&terminal);
    InitScreen();
    store.auxFileName = DirectoryOf(file) + "kiplex_bench.aux";
    store.files.backupDone = op == "rebuild";
    Entry copy = entry;
    const bool saved = RewriteEntry(store, copy.headerLine, copy, RewriteMode::kReplace, pattern,
                                    entry.label, TheUserReporter()) == SaveOutcome::kSaved;
    const auto t2 = std::chrono::steady_clock::now();
    auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::fprintf(stderr, "replaced %d (%s): goto %.1f ms, replace %.1f ms\n", copy.matchNumber,
                 copy.label.c_str(), ms(t1 - t0), ms(t2 - t1));
    RestoreScreen();
    return saved ? 0 : 1;
  }
  if (op == "back") GotoEntry(store, entry, entry.matchNumber - 1, true, "", pattern, ok);
  const auto t2 = std::chrono::steady_clock::now();
  auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
  std::fprintf(stderr, "at %d (%s) goto %.1f ms, back %.1f ms\n", entry.matchNumber,
               entry.label.c_str(), ms(t1 - t0), ms(t2 - t1));
  return ok ? 0 : 1;
}
