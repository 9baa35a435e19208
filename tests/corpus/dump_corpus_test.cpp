// A sort-mode dump of a real bibliography, ordered by the system's sort and
// used as an order file, dumps every entry once, in the sorted order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "corpus_fixture.h"
#include "session.h"

namespace kiplex {
namespace {

// A line end at the very end of the text adds no empty last line, so the size of the result can
// serve as the entry count.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string LowerCase(std::string s) {
  // The cast matters for bytes above 127: tolower is undefined for negative values other than EOF.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The labels of the entries a normal-mode dump holds, in order.
std::vector<std::string> DumpedLabels(const std::string& dump) {
  std::vector<std::string> labels;
  for (const std::string& line : Lines(dump)) {
    if (line.empty() || line[0] != '@') continue;
    // "@misc{Knuth84," has open 5 and comma 13, which gives the type "misc" and the label
    // "knuth84". A header without a comma on its own line is passed over.
    const size_t open = line.find('{'), comma = line.find(',');
    if (open == std::string::npos || comma == std::string::npos) continue;
    const std::string type = LowerCase(line.substr(1, open - 1));
    if (type == "string" || type == "preamble" || type == "comment") continue;
    labels.push_back(LowerCase(line.substr(open + 1, comma - open - 1)));
  }
  return labels;
}

TEST(DumpCorpus, ASortedSortModeDumpAsOrderFileGivesEveryEntryOnceInItsOrder) {
  int tried = 0;
  for (const std::string& path : corpus::CorpusFiles()) {
    const std::string name = std::filesystem::path(path).filename().string();
    if (name != "texgraph.bib" && name != "biblatex-examples.bib") continue;
    SCOPED_TRACE(name);
    ++tried;
    SessionOptions options = OnFile(corpus::ReadWhole(path), {"/d", "sorted.txt"});
    std::vector<std::string> lines;
    {
      // The block ends this session before the second begins; order.txt reaches the second through
      // options.files.
      ScreenSession s(options);
      s.Type("DNSQ");  // sort mode
      s.Type("DAY");
      ASSERT_NE(s.Screen().find(" entries to "), std::string::npos) << s.Screen();
      s.Type("<enter>");
      lines = Lines(s.ReadFile("sorted.txt"));
      const std::string dir = s.Dir().string();
      // LC_ALL=C sorts by byte value, so the order doesn't depend on the machine's locale.
      ASSERT_EQ(
          std::system(("LC_ALL=C sort '" + dir + "/sorted.txt' > '" + dir + "/order.txt'").c_str()),
          0);
      options.files["order.txt"] = s.ReadFile("order.txt");
    }
    ASSERT_GT(lines.size(), 50u);
    std::vector<std::string> sortedLabels;
    // The label follows the last ';'. Without one, rfind gives npos, npos + 1 wraps to 0, and the
    // whole line is taken.
    for (const std::string& line : Lines(options.files["order.txt"]))
      sortedLabels.push_back(LowerCase(line.substr(line.rfind(';') + 1)));
    // A repeated label would make the set smaller than the line count.
    ASSERT_EQ(std::set<std::string>(sortedLabels.begin(), sortedLabels.end()).size(), lines.size())
        << "every label once, one line each";

    options.args = {"refs.bib", "/d", "ordered.bib"};
    ScreenSession s(options);
    s.Type("DO");
    s.Type("order.txt<enter>");
    EXPECT_NE(s.Screen().find(" Dumped " + std::to_string(lines.size()) + " entries to "),
              std::string::npos)
        << s.Screen();
    s.Type("<enter>");
    // Comparing whole vectors catches a missing, repeated or misplaced entry; both sides are in
    // lower case.
    EXPECT_EQ(DumpedLabels(s.ReadFile("ordered.bib")), sortedLabels);
  }
  if (tried == 0) GTEST_SKIP() << "no corpus";
}

}  // namespace
}  // namespace kiplex
