// Writes the pattern files the pattern fuzz target starts from into the
// directory given: an empty pattern, one term, and terms joined by each
// operator, as the pattern editor would save them.
#include <cstdio>
#include <fstream>
#include <string>

#include "bib/pattern.h"
#include "pattern/pattern_file.h"

namespace {

using kiplex::Pattern;

void Save(const std::string& path, const Pattern& p) {
  const kiplex::PatternRecord record = kiplex::EncodePatternRecord(p);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(record.data()),
             static_cast<std::streamsize>(record.size()));
}

void Term(Pattern& p, int t, const char* text, std::initializer_list<int> fields) {
  p.SetTerm(t, text);
  p.fieldCounts[t] = 0;
  for (int f : fields) p.fieldLists[t][++p.fieldCounts[t]] = static_cast<uint8_t>(f);
  if (t > p.termCount) p.termCount = static_cast<uint8_t>(t);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_pattern_seeds DIRECTORY\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  Pattern empty;
  Save(dir + "empty.ptn", empty);

  Pattern one;
  Term(one, 1, "Knuth", {1});
  one.tokens[1] = 1;
  one.tokenCount = 1;
  one.stackDepth = 1;
  one.on = true;
  Save(dir + "one_term.ptn", one);

  Pattern all;
  Term(all, 1, "Knuth", {1, 2});
  Term(all, 2, "taocp", {0});
  Term(all, 3, "1970-1979", {3});
  const int8_t tokens[] = {1, 2, kiplex::kTokenOr, 3, kiplex::kTokenNot, kiplex::kTokenAnd};
  for (int i = 0; i < 6; ++i) all.tokens[i + 1] = tokens[i];
  all.tokenCount = 6;
  all.stackDepth = 1;
  all.ignoreCase = false;
  Save(dir + "operators.ptn", all);
  return 0;
}
