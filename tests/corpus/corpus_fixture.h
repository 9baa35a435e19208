// Shared by the corpus tests: the real bibliographies that tests/corpus/fetch
// puts into the build tree, the field and type table they are read with,
// and a fixture whose reporter counts the values found unbalanced on
// writing (each box answered with OK).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "store/writer.h"
#include "scripted_reporter.h"
#include "store_fixture.h"

namespace kiplex {
namespace corpus {

namespace fs = std::filesystem;

inline const char* const kTypes[] = {"article", "book", "booklet", "conference", "inbook",
                              "incollection", "inproceedings", "manual", "mastersthesis",
                              "misc", "phdthesis", "proceedings", "techreport", "unpublished",
                              "periodical", "collection", "online", "thesis", "report"};
inline const char* const kFields[] = {"author", "title", "journal", "year#", "month", "volume",
                               "number", "pages", "publisher", "address", "booktitle",
                               "editor", "edition", "series", "note", "isbn", "issn", "url",
                               "doi", "abstract", "keywords", "institution", "school",
                               "organization", "type", "chapter", "howpublished", "key"};

inline std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  const char* dir = std::getenv("KIPLEX_CORPUS_DIR");
  if (!dir || !fs::is_directory(dir)) return files;
  for (const auto& f : fs::recursive_directory_iterator(dir))
    if (f.is_regular_file() && f.path().extension() == ".bib") files.push_back(f.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string Squeeze(const std::string& v) {
  std::string out;
  for (char c : v) {
    if (c == ' ' || c == '\t') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

using Fields_ = std::vector<std::pair<std::string, std::string>>;

inline Fields_ NonEmptyFields(const Entry& e) {
  Fields_ f;
  for (int s = 1; s <= e.slotCount; ++s)
    if (!e.slotValue[s].empty() && !e.slotName[s].empty())
      f.push_back({e.slotName[s], Squeeze(e.slotValue[s])});
  std::sort(f.begin(), f.end());
  return f;
}

class CorpusTest : public StoreTest {
 protected:
  // Values the writer finds unbalanced are shown to the user, who says OK.
  ScriptedReporter reporter;

  void SetUp() override {
    StoreTest::SetUp();
    std::vector<const char*> fields(std::begin(kFields), std::end(kFields));
    ClearFieldsAndTypes();
    for (std::string name : fields) {
      const bool num = name.back() == '#';
      if (num) name.pop_back();
      Fields.decl[++Fields.count] = FieldDecl{name, false, num};
    }
    Fields.declaredCount = Fields.count;
    for (const char* t : kTypes) EntryTypes.type[++EntryTypes.count].name = t;
  }
  int UnbalancedBoxes() const { return static_cast<int>(reporter.unbalanced.size()); }
};

}  // namespace corpus
}  // namespace kiplex
