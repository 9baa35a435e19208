// Replace by itself over real bibliographies: for up to 50 entries spread
// over each file (the first, the last and evenly between) the entry is
// copied and put back with Replace. Every byte outside the entry (from its
// "@" to its closing delimiter) stays, and the entry read back has its
// type, key, values (whitespace runs aside) and text that is no field.
#include <chrono>
#include <iostream>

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
  scan.Feed(text);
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
    const std::string work = UseCopyOf(path);
    Params.checkDuplicate = false;

    for (int32_t target : SpreadEntries(CountEntries(), kEntriesPerFile)) {
      NextUntil(target);
      ASSERT_EQ(e.matchNumber, target);
      const std::string old = ReadWhole(work);
      const EntrySpan span = SpanAt(old, e.headerLine, e.headerAt);
      ASSERT_GT(span.headerLine, 0) << "entry " << target << " is not seen by the scan";
      const std::string type = e.type, label = e.label;
      const Fields_ values = NonEmptyFields(e);
      const std::vector<std::string> text = e.extraText;

      const Entry clipboard = e;  // cOpy, then Replace
      Entry entry = clipboard;
      const int boxes = UnbalancedBoxes();
      const bool saved = RewriteEntry(store, entry.headerLine, entry, RewriteMode::kReplace, p,
                                      label, reporter) == SaveOutcome::kSaved;
      ASSERT_TRUE(saved) << "entry " << target << " " << label;
      ++replaced;

      // Every byte in front of the entry's "@" and behind its closing
      // delimiter stays.
      const std::string now = ReadWhole(work);
      ASSERT_NO_FATAL_FAILURE(ExpectKeptOutside(old, now, static_cast<size_t>(span.start),
                                                static_cast<size_t>(span.end),
                                                "entry " + std::to_string(target) + " " + label));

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

// With keeplayout = yes Replace by itself leaves the file byte-identical,
// and a changed key changes the key's bytes and no other.
TEST_F(ReplaceCorpus, KeepLayoutChangesOnlyWhatChanged) {
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "no corpus: tests/corpus/fetch found no .bib files";
  long replaced = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const std::string work = UseCopyOf(path);
    Params.checkDuplicate = false;
    Params.keepLayout = true;
    for (int32_t target : SpreadEntries(CountEntries(), kEntriesPerFile / 2)) {
      NextUntil(target);
      ASSERT_EQ(e.matchNumber, target);
      const std::string old = ReadWhole(work);
      const EntrySpan span = SpanAt(old, e.headerLine, e.headerAt);
      const std::string label = e.label;
      Entry entry = e;
      ASSERT_EQ(
          RewriteEntry(store, entry.headerLine, entry, RewriteMode::kReplace, p, label, reporter),
          SaveOutcome::kSaved);
      ASSERT_EQ(ReadWhole(work), old)
          << "Replace by itself changed entry " << target << " " << label;
      ++replaced;
      if (label == kUnNamedLabel) continue;
      size_t key = old.find_first_of("{(", static_cast<size_t>(span.start)) + 1;
      while (old[key] == ' ' || old[key] == '\t' || old[key] == '\r' || old[key] == '\n') ++key;
      ASSERT_EQ(old.compare(key, label.size(), label), 0) << label;
      std::string renamed = old;
      renamed.insert(key + label.size(), "x");
      entry.label = label + "x";
      ASSERT_EQ(
          RewriteEntry(store, entry.headerLine, entry, RewriteMode::kReplace, p, label, reporter),
          SaveOutcome::kSaved);
      ASSERT_EQ(ReadWhole(work), renamed) << "the key of entry " << target << " " << label;
      e = entry;
    }
  }
  std::cout << files.size() << " files, " << replaced
            << " entries replaced by themselves byte for byte and renamed\n";
}

}  // namespace
}  // namespace kiplex
