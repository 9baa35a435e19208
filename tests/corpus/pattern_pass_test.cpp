// A pattern pass that rejects entries by their bytes finds what reading
// every entry finds: on every corpus file, for patterns of one term, NOT,
// AND, OR, case respected or not, on text fields, the entry name and a
// number field, the entries matched (their numbers, header lines, keys and
// fields) are the same with the entry index (and its byte test) as without.
#include "corpus_fixture.h"
#include "store/store.h"

namespace kiplex {
namespace {

using namespace corpus;

struct Match {
  int32_t entryNumber, matchNumber, headerLine;
  std::string label;
  Fields_ fields;
  bool operator==(const Match& o) const {
    return entryNumber == o.entryNumber && matchNumber == o.matchNumber &&
           headerLine == o.headerLine && label == o.label && fields == o.fields;
  }
};

class PatternPass : public CorpusTest {
 protected:
  // Term t: `text` in the fields named.
  void Term(int t, const std::string& text, const std::vector<const char*>& fields) {
    p.SetTerm(t, text);
    p.fieldCounts[t] = 0;
    for (const char* f : fields)
      p.fieldLists[t][++p.fieldCounts[t]] = static_cast<uint8_t>(*f ? FieldNumber(f) : 0);
    p.termCount = static_cast<uint8_t>(std::max<int>(p.termCount, t));
  }
  void Tokens(const std::vector<int>& tokens) {
    p.tokenCount = 0;
    for (int t : tokens) p.tokens[++p.tokenCount] = static_cast<int8_t>(t);
    p.stackDepth = 1;
    p.on = true;
  }
  std::vector<Match> Pass(Store& s, const std::string& path) {
    s.files = BibFileTable{};
    s.files.slot[1].name = s.files.currentName = path;
    s.files.linkOrder[1] = 1;
    Entry entry;
    Rewind(s, entry);
    std::vector<Match> found;
    std::string line;
    for (bool ok = true;;) {
      const int32_t before = entry.matchNumber;
      AdvanceToMatch(s, ok, line, p, entry);
      if (!ok || entry.matchNumber != before + 1) break;
      found.push_back({entry.entryNumber, entry.matchNumber, entry.headerLine, entry.label,
                       NonEmptyFields(entry)});
    }
    s.reader.Close();
    return found;
  }
};

TEST_F(PatternPass, RejectingByBytesFindsWhatReadingEveryEntryFinds) {
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "no corpus (KIPLEX_CORPUS_DIR)";
  struct TermOf {
    const char* text;
    std::vector<const char*> fields;  // "" for the entry name
  };
  const struct {
    const char* name;
    std::vector<TermOf> terms;
    std::vector<int> tokens;
    bool ignoreCase;
  } patterns[] = {
      {"author knuth", {{"knuth", {"author", "editor"}}}, {1}, true},
      {"title TeX, case respected", {{"TeX", {"title"}}}, {1}, false},
      {"not title the", {{"the", {"title"}}}, {1, kTokenNot}, true},
      {"journal and year, or title or note",
       {{"tug", {"journal"}}, {"19", {"year"}}, {"and", {"title", "note"}}},
       {1, 2, kTokenAnd, 3, kTokenOr},
       true},
      {"entry name or a term with a blank",
       {{"a", {""}}, {"of the", {"title"}}},
       {1, 2, kTokenOr},
       true},
  };
  long matched = 0;
  for (const auto& pattern : patterns) {
    SCOPED_TRACE(pattern.name);
    p = Pattern{};
    for (size_t t = 0; t < pattern.terms.size(); ++t)
      Term(static_cast<int>(t) + 1, pattern.terms[t].text, pattern.terms[t].fields);
    Tokens(pattern.tokens);
    p.ignoreCase = pattern.ignoreCase;
    for (const std::string& path : files) {
      SCOPED_TRACE(path);
      Store full;
      full.index.enabled = false;
      const std::vector<Match> expected = Pass(full, path);
      const std::vector<Match> got = Pass(store, path);
      ASSERT_EQ(got.size(), expected.size());
      for (size_t i = 0; i < got.size(); ++i) ASSERT_TRUE(got[i] == expected[i]) << "match " << i;
      matched += static_cast<long>(got.size());
    }
  }
  EXPECT_GT(matched, 1000);
}

}  // namespace
}  // namespace kiplex
