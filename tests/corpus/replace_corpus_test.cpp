// Replace by itself over real bibliographies: for up to 50 entries spread
// over each file (the first, the last and evenly between) the entry is
// copied and put back with Replace. Every byte outside the entry stays, and
// the entry read back has its type, key and values (whitespace runs aside).
#include <chrono>
#include <iostream>

#include "core/clipboard.h"
#include "corpus_fixture.h"
#include "store/aux_file.h"
#include "store/rebuild.h"

namespace kiplex {
namespace {

using namespace corpus;

constexpr int kEntriesPerFile = 50;

// Byte offset of the start of each line (from 1), and one past the end.
std::vector<size_t> LineStarts(const std::string& text) {
  std::vector<size_t> starts = {0, 0};
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
  starts.push_back(text.size());
  return starts;
}

size_t LineStart(const std::vector<size_t>& starts, int32_t line) {
  return static_cast<size_t>(line) < starts.size() ? starts[line] : starts.back();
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
      const std::vector<size_t> starts = LineStarts(old);
      const int32_t header = e.headerLine, last = store.reader.LineCount();
      const std::string type = e.type, label = e.label;
      const Fields_ values = NonEmptyFields(e);

      Clipboard = e;  // cOpy, then Replace
      Entry entry = Clipboard;
      const int boxes = UnbalancedBoxes();
      const bool saved = RewriteEntry(store, entry.headerLine, entry, RewriteMode::kReplace, p,
                                      label, reporter) == SaveOutcome::kSaved;
      ASSERT_TRUE(saved) << "entry " << target << " " << label;
      ++replaced;

      const std::string now = ReadWhole(work);
      const size_t front = LineStart(starts, header);
      const size_t back = LineStart(starts, last + 1);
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
