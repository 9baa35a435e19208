// Validate on the real bibliographies, read with the shipped configuration:
// it counts the entries that Count counts, every line it lists leads to an
// entry with its key (or to an item of an undeclared type on its line), and
// the kinds of problem found are printed for the record.
#include <map>

#include "config/config_loader.h"
#include "corpus_fixture.h"
#include "lists/listed_entry.h"
#include "store/validate.h"

namespace kiplex {
namespace {

class Silent : public ConfigReporter {
 public:
  void Error(const std::string&) override {}
};

class ValidateCorpusTest : public corpus::CorpusTest {
 protected:
  void SetUp() override {
    CorpusTest::SetUp();
    const char* source = std::getenv("KIPLEX_SOURCE_DIR");
    if (!source) GTEST_SKIP() << "KIPLEX_SOURCE_DIR is not set";
    Silent silent;
    StartStage stage = StartStage::kBeforeConfiguration;
    Config config;
    LoadConfiguration(std::string(source) + "/cfg/kiplex.cfg", false, false, silent, stage, config);
  }
};

// The kind of a problem line, its text without names.
std::string KindOf(const std::string& text) {
  for (const char* kind :
       {"duplicate key", "key differs only in case", "entry without a key",
        "braces or quotes left open", "braces or quotes BibTeX reads", "given twice", "missing for",
        "type not in the configuration", "used but never defined"})
    if (text.find(kind) != std::string::npos) return kind;
  return text;
}

TEST_F(ValidateCorpusTest, ListsProblemsAtTheirEntries) {
  const std::vector<std::string> files = corpus::CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "no corpus";
  std::map<std::string, int> kinds;
  int64_t entries = 0, problems = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    Use({path});
    const Validation v = ValidateFiles({path}, {});
    EXPECT_EQ(v.entries, CountEntries());
    entries += v.entries;
    problems += static_cast<int64_t>(v.problems.size());
    const std::vector<size_t> starts = corpus::LineStarts(corpus::ReadWhole(path));
    const std::string text = corpus::ReadWhole(path);
    for (const Problem& problem : v.problems) {
      ++kinds[KindOf(problem.text)];
      if (problem.entryNumber == 0) {
        const size_t at = corpus::LineStart(starts, problem.headerLine);
        EXPECT_NE(text.substr(at, text.find('\n', at) - at).find('@'), std::string::npos);
        continue;
      }
      ListedEntry place;
      place.matchNumber = place.entryNumber = problem.entryNumber;
      place.headerLine = problem.headerLine;
      place.headerAt = problem.headerAt;
      JumpToListed(store, e, place, p);
      EXPECT_EQ(e.entryNumber, problem.entryNumber) << problem.text;
      EXPECT_EQ(e.label == kUnNamedLabel ? "" : e.label, problem.key) << problem.text;
    }
  }
  std::printf("Validate on %zu corpus files: %lld entries, %lld lines\n", files.size(),
              static_cast<long long>(entries), static_cast<long long>(problems));
  for (const auto& [kind, n] : kinds) std::printf("  %6d  %s\n", n, kind.c_str());
}

}  // namespace
}  // namespace kiplex
