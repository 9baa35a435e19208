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

class ReplaceCorpus : public CorpusTest {};

TEST_F(ReplaceCorpus, ReplaceByItselfKeepsEveryOtherByte) {
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "no corpus: tests/corpus/fetch found no .bib files";
  const auto start = std::chrono::steady_clock::now();
  long replaced = 0, compared = 0, repaired = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const std::string work = UseCopyOf(path);
    Params.checkDuplicate = false;

    for (int32_t target : SpreadEntries(CountEntries(), kEntriesPerFile)) {
      NextUntil(target);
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
      ASSERT_NO_FATAL_FAILURE(ExpectKeptOutside(old, now, LineStart(starts, header),
                                                LineStart(starts, last + 1),
                                                "entry " + std::to_string(target) + " " + label));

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
