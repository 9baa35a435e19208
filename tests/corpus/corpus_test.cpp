// Real bibliographies (the .bib files that tests/corpus/fetch puts into the
// build tree): every entry is visited once in file order, the count agrees
// with a count made here, and writing an entry and reading it back keeps
// its values.
#include "corpus_fixture.h"

namespace kiplex {
namespace {

using namespace corpus;

bool Declared(const std::string& type) {
  for (const char* t : kTypes)
    if (type == t) return true;
  return false;
}

// Headers counted from the raw text: lines that start (after blanks) with
// "@" and a declared type before the first "{" or "(" (or alone on the line,
// with its "{" or "(" beginning the next line that is not blank), the last
// line aside.
int CountHeaders(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  int count = 0;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string& l = lines[i];
    const size_t at = l.find_first_not_of(" \t\xEF\xBB\xBF");
    if (at == std::string::npos || l[at] != '@') continue;
    size_t open = l.find_first_of("{(", at);
    if (open == std::string::npos) {
      // "@type" alone: an entry when the next line that is not blank
      // begins with its opener.
      const size_t end = l.find_last_not_of(" \t\r");
      if (l.find_first_of(" \t", at) < end) continue;
      size_t next = i + 1;
      while (next < lines.size() && lines[next].find_first_not_of(" \t\r") == std::string::npos)
        ++next;
      if (next == lines.size()) continue;
      const size_t first = lines[next].find_first_not_of(" \t");
      if (lines[next][first] != '{' && lines[next][first] != '(') continue;
      open = end + 1;
    }
    std::string type;
    for (size_t k = at + 1; k < open; ++k)
      if (l[k] != ' ' && l[k] != '\t') type += static_cast<char>(std::tolower(l[k]));
    if (Declared(type)) ++count;
  }
  return count;
}

TEST_F(CorpusTest, EveryFileBrowsesCountsAndRoundTrips) {
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty())
    GTEST_SKIP() << "no corpus: tests/corpus/fetch found no .bib files (KIPLEX_CORPUS_DIR="
                 << (std::getenv("KIPLEX_CORPUS_DIR") ? std::getenv("KIPLEX_CORPUS_DIR") : "")
                 << ")";
  long total = 0, compared = 0, skippedRepaired = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const std::string text = ReadWhole(path);
    Use({path});

    // Next from the first entry: each entry once, in file order, then entry 1.
    std::vector<Fields_> values;
    std::vector<int> repairedAt;
    std::string rewritten, firstLabel;
    int32_t lastLine = 0;
    bool wrapped = false;
    for (int32_t n = 1;; ++n) {
      if (!Next()) break;
      if (e.matchNumber != n) {
        wrapped = e.matchNumber == 1 && e.label == firstLabel;
        break;
      }
      ASSERT_EQ(e.entryNumber, n);
      ASSERT_GE(e.headerLine, lastLine);
      lastLine = e.headerLine;
      if (n == 1) firstLabel = e.label;
      values.push_back(NonEmptyFields(e));
      const int boxesBefore = UnbalancedBoxes();
      StringSink out;
      int32_t chars;
      WriterBuffers buffers;
      WriteEntry(buffers, out, e, FieldSelection::All(), kWriteBibTeX, chars, reporter);
      if (UnbalancedBoxes() != boxesBefore) repairedAt.push_back(n);
      rewritten += out.text + "\n";
    }
    const int count = static_cast<int>(values.size());
    EXPECT_EQ(count, CountHeaders(text));
    if (count > 0) {
      EXPECT_TRUE(wrapped);
    }
    total += count;

    // What was written reads back with the same values.
    Use({WriteFile("rewritten.bib", rewritten + "\n")});
    for (int n = 1; n <= count; ++n) {
      ASSERT_TRUE(Next());
      ASSERT_EQ(e.matchNumber, n);
      if (std::find(repairedAt.begin(), repairedAt.end(), n) != repairedAt.end()) {
        ++skippedRepaired;
        continue;
      }
      EXPECT_EQ(NonEmptyFields(e), values[n - 1]) << "entry " << n << " " << e.label;
      ++compared;
    }
  }
  std::cout << files.size() << " files, " << total << " entries, " << compared
            << " read back alike, " << skippedRepaired << " repaired when written\n";
}

}  // namespace
}  // namespace kiplex
