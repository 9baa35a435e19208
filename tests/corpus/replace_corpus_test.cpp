// Replace by itself over real bibliographies: for up to 50 entries spread
// over each file (the first, the last and evenly between) the entry is
// copied and put back with Replace. Every byte outside the entry (from its
// "@" to its closing delimiter) stays, and the entry read back has its
// type, key, values (whitespace runs aside) and text that is no field.
#include <chrono>
#include <iostream>

#include "core/clipboard.h"
#include "corpus_fixture.h"
#include "store/aux_file.h"
#include "store/entry_extent.h"
#include "store/rebuild.h"

namespace kiplex {
namespace {

using namespace corpus;

constexpr int kEntriesPerFile = 50;

// The bytes of the entry whose header is the headerAt-th "@" of `line`, as
// the rebuild's scan sees them: from its "@" to its closing delimiter.
EntrySpan SpanAt(const std::string& text, int32_t line, int32_t headerAt) {
  EntrySpan found;
  EntryScan scan([&](const EntrySpan& span) {
    if (span.headerLine == line && span.headerAt == headerAt) found = span;
  });
  for (size_t p = 0; p < text.size();) {
    const size_t nl = text.find('\n', p);
    const size_t end = nl == std::string::npos ? text.size() : nl + 1;
    scan.Line(std::string_view(text).substr(p, end - p));
    p = end;
  }
  scan.End();
  return found;
}

class ReplaceCorpus : public CorpusTest {};

TEST_F(ReplaceCorpus, ReplaceByItselfKeepsEveryOtherByte) {
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "no corpus: tests/corpus/fetch found no .bib files";
  const auto start = std::chrono::steady_clock::now();
  long replaced = 0, compared = 0, repaired = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const std::string work = WriteFile("work.bib", ReadWhole(path));
    Use({work});
    store.auxFileName = dir + "/aux.tmp";
    Params.checkDuplicate = false;

    // The entries as the user reaches them with Next, once through.
    int32_t count = 0;
    for (bool ok = true; ok;) {
      const int32_t before = e.matchNumber;
      GotoEntry(store, e, before + 1, false, "", p, ok);
      if (!ok || e.matchNumber != before + 1) break;
      count = e.matchNumber;
    }
    Rewind(store, e);
    std::vector<int32_t> targets;
    for (int i = 0; i < std::min(count, kEntriesPerFile); ++i)
      targets.push_back(count <= kEntriesPerFile ? i + 1
                                                 : 1 + static_cast<int32_t>(static_cast<int64_t>(i) * (count - 1) /
                                                                            (kEntriesPerFile - 1)));

    for (int32_t target : targets) {
      bool ok = true;
      while (ok && e.matchNumber < target) GotoEntry(store, e, e.matchNumber + 1, true, "", p, ok);
      ASSERT_EQ(e.matchNumber, target);
      const std::string old = ReadWhole(work);
      const EntrySpan span = SpanAt(old, e.headerLine, e.headerAt);
      ASSERT_GT(span.headerLine, 0) << "entry " << target << " is not seen by the scan";
      const std::string type = e.type, label = e.label;
      const Fields_ values = NonEmptyFields(e);
      const std::vector<std::string> text = e.extraText;

      Clipboard = e;  // cOpy, then Replace
      Entry entry = Clipboard;
      const int boxes = UnbalancedBoxes();
      const bool saved = RewriteEntry(store, entry.headerLine, entry, RewriteMode::kReplace, p,
                                      label, reporter) == SaveOutcome::kSaved;
      ASSERT_TRUE(saved) << "entry " << target << " " << label;
      ++replaced;

      // Every byte in front of the entry's "@" and behind its closing
      // delimiter stays.
      const std::string now = ReadWhole(work);
      const size_t front = static_cast<size_t>(span.start), back = static_cast<size_t>(span.end);
      EXPECT_EQ(now.compare(0, front, old, 0, front), 0) << "before entry " << target << " " << label;
      ASSERT_GE(now.size(), old.size() - back);
      EXPECT_EQ(now.compare(now.size() - (old.size() - back), std::string::npos, old, back), 0)
          << "after entry " << target << " " << label;

      e = entry;
      EXPECT_EQ(e.matchNumber, target);
      EXPECT_EQ(e.type, type);
      EXPECT_EQ(e.label, label);
      if (UnbalancedBoxes() != boxes) {
        ++repaired;  // the writer repaired a value: it cannot read back alike
      } else {
        EXPECT_EQ(NonEmptyFields(e), values) << "entry " << target << " " << label;
        EXPECT_EQ(e.extraText, text) << "entry " << target << " " << label;
        ++compared;
      }
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << files.size() << " files, " << replaced << " entries replaced by themselves, "
            << compared << " read back alike, " << repaired << " repaired when written, in "
            << seconds << " s\n";
}

}  // namespace
}  // namespace kiplex
