// With alltypes = yes the program counts what BibTeX counts: each corpus
// file that BibTeX reads without an error is counted by BibTeX itself (a
// style that tallies every entry of the database) and by the program's
// Next. Skips when bibtex is not installed.
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "config/parameters.h"
#include "corpus_fixture.h"

namespace kiplex {
namespace {

const char kTallyStyle[] =
    "ENTRY {} {} {}\n"
    "INTEGERS { n }\n"
    "FUNCTION { tally } { n #1 + 'n := }\n"
    "READ\n"
    "ITERATE { tally }\n"
    "FUNCTION { report } { n int.to.str$ write$ newline$ }\n"
    "EXECUTE { report }\n";

bool HaveBibtex() { return std::system("command -v bibtex >/dev/null 2>&1") == 0; }

// BibTeX's count of the entries of `path`, or -1 when BibTeX reports an
// error (its exit status 2 or more) or cannot read the file.
long BibtexCount(const std::string& dir, const std::string& path) {
  std::string base = path.substr(0, path.size() - 4);  // without ".bib"
  if (base.find_first_of(" %{}\\") != std::string::npos) return -1;
  std::ofstream(dir + "/tally.bst") << kTallyStyle;
  std::ofstream(dir + "/run.aux") << "\\citation{*}\n\\bibdata{" << base
                                  << "}\n\\bibstyle{tally}\n";
  std::remove((dir + "/run.bbl").c_str());
  const std::string cmd = "cd '" + dir + "' && bibtex -terse run >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1) return -1;
  std::ifstream bbl(dir + "/run.bbl");
  long n = -1;
  if (!(bbl >> n)) return -1;
  return n;
}

using BibtexCountTest = corpus::CorpusTest;

TEST_F(BibtexCountTest, WithAllTypesCountIsBibtexCount) {
  const std::vector<std::string> files = corpus::CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "no corpus";
  if (!HaveBibtex()) GTEST_SKIP() << "bibtex is not installed";
  Params.allTypes = true;
  int compared = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const long bibtex = BibtexCount(dir, path);
    if (bibtex < 0) continue;
    Use({path});
    EXPECT_EQ(CountEntries(), bibtex);
    ++compared;
  }
  std::printf("Count equals BibTeX's count on %d of %zu corpus files (the others: BibTeX errors)\n",
              compared, files.size());
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace kiplex
