// Shared by the corpus tests: the real bibliographies that tests/corpus/fetch
// puts into the build tree, the field and type table they are read with,
// a fixture whose reporter counts the values found unbalanced on writing
// (each box answered with OK), and one that adds the headless screen.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "bib/registers.h"
#include "config/showformat.h"
#include "core/menus.h"
#include "headless_screen.h"
#include "host/clock.h"
#include "host/headless_terminal.h"
#include "scripted_reporter.h"
#include "store/writer.h"
#include "store_fixture.h"
#include "tui/input.h"
#include "tui/screen.h"

namespace kiplex {
namespace corpus {

namespace fs = std::filesystem;

inline const char* const kTypes[] = {
    "article",      "book",          "booklet",    "conference",    "inbook",
    "incollection", "inproceedings", "manual",     "mastersthesis", "misc",
    "phdthesis",    "proceedings",   "techreport", "unpublished",   "periodical",
    "collection",   "online",        "thesis",     "report"};
inline const char* const kFields[] = {
    "author",      "title",     "journal",      "year#",     "month",   "volume",       "number",
    "pages",       "publisher", "address",      "booktitle", "editor",  "edition",      "series",
    "note",        "isbn",      "issn",         "url",       "doi",     "abstract",     "keywords",
    "institution", "school",    "organization", "type",      "chapter", "howpublished", "key"};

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

// Byte offset of the start of each line (from 1), and one past the end.
inline std::vector<size_t> LineStarts(const std::string& text) {
  std::vector<size_t> starts = {0, 0};
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
  starts.push_back(text.size());
  return starts;
}

inline size_t LineStart(const std::vector<size_t>& starts, int32_t line) {
  return static_cast<size_t>(line) < starts.size() ? starts[line] : starts.back();
}

// The numbers of up to `most` of `count` entries: all of them when they are
// few, else the first, the last and evenly between.
inline std::vector<int32_t> SpreadEntries(int32_t count, int most) {
  std::vector<int32_t> targets;
  for (int i = 0; i < std::min(count, most); ++i)
    targets.push_back(count <= most ? i + 1
                                    : 1 + static_cast<int32_t>(static_cast<int64_t>(i) *
                                                               (count - 1) / (most - 1)));
  return targets;
}

// The bytes of `now` in front of `front` and behind `back` of `old` are the
// old ones: nothing outside the rewritten entry moved.
inline void ExpectKeptOutside(const std::string& old, const std::string& now, size_t front,
                              size_t back, const std::string& what) {
  EXPECT_EQ(now.compare(0, front, old, 0, front), 0) << "before " << what;
  ASSERT_GE(now.size(), old.size() - back);
  EXPECT_EQ(now.compare(now.size() - (old.size() - back), std::string::npos, old, back), 0)
      << "after " << what;
}

using Fields_ = std::vector<std::pair<std::string, std::string>>;

inline Fields_ NonEmptyFields(const Entry& e) {
  Fields_ f;
  for (int s = 1; s <= e.slotCount; ++s)
    if (!e.slotValue[s].empty() && !e.slotName[s].empty())
      f.push_back({LowerName(e, s), Squeeze(e.slotValue[s])});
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

  // A copy of the corpus file `path` made current, its aux file beside it;
  // returns the copy's path.
  std::string UseCopyOf(const std::string& path) {
    const std::string work = WriteFile("work.bib", ReadWhole(path));
    Use({work});
    store.auxFileName = dir + "/aux.tmp";
    return work;
  }

  // Next until entry `target` is current (or Next stops short of it).
  void NextUntil(int32_t target) {
    bool ok = true;
    while (ok && e.matchNumber < target) GotoEntry(store, e, e.matchNumber + 1, true, "", p, ok);
  }

  // The entries as the user reaches them with Next, once through; rewinds.
  int32_t CountEntries() {
    int32_t count = 0;
    Rewind(store, e);
    for (bool ok = true; ok;) {
      GotoEntry(store, e, count + 1, false, "", p, ok);
      if (!ok || e.matchNumber != count + 1) break;
      ++count;
    }
    Rewind(store, e);
    return count;
  }
};

// The program runs on the headless screen: `keys` one at a time; any other
// wait is a box, answered by Enter, up to `boxLimit` of them before the run
// is taken for one that does not end.
class ScreenCorpusTest : public CorpusTest {
 protected:
  ScreenCorpusTest(int boxLimit, const char* endless) : boxLimit_(boxLimit), endless_(endless) {}

  FakeClock clock;
  HeadlessTerminal term{clock};
  Menus menus;
  RegisterTable registers;
  ShowFormat showFormat;  // none compiled: the editor's entry area stays blank
  std::deque<std::string> keys;
  int boxes = 0;

  void SetUp() override {
    CorpusTest::SetUp();
    FillMenuTables(menus);
    StartHeadlessScreen(term, clock, false);
    term.SetIdleHandler([this](int timeoutMs) {
      if (timeoutMs >= 0) return;
      if (!keys.empty()) {
        term.PushKeys(keys.front());
        keys.pop_front();
        return;
      }
      if (++boxes > boxLimit_) throw std::runtime_error(endless_);
      term.PushKeys("\r");
    });
  }
  void TearDown() override {
    RestoreScreen();
    ResetInput();
    SetTerminal(nullptr);
    SetClock(nullptr);
    CorpusTest::TearDown();
  }

 private:
  const int boxLimit_;
  const char* const endless_;
};

}  // namespace corpus
}  // namespace kiplex
