// The Add command over real bibliographies: a new entry added at every
// place of the Add menu, in front of or behind entries spread over each
// file. The new entry lands exactly there (its number and its neighbours
// say so), and with its text taken out again the file is the old one, but
// for the line end that splits a line shared by two entries.
#include <iostream>

#include "config/parameters.h"
#include "corpus_fixture.h"
#include "edit/add_entry.h"
#include "store/aux_file.h"

namespace kiplex {
namespace {

using namespace corpus;

constexpr int kTargetsPerFile = 3;

// The keys of the Add menu, the name dialog and the editor, one at a time;
// any other wait is a box, answered by Enter.
class AddCorpus : public ScreenCorpusTest {
 protected:
  AddCorpus() : ScreenCorpusTest(1000, "Add does not end") {}

  // The label of entry n, or "" when there is none.
  std::string LabelOf(int32_t n) {
    if (n < 1) return "";
    Entry work;
    Rewind(store, work);
    bool ok = true;
    GotoEntry(store, work, n, false, "", p, ok);
    const std::string label = ok && work.matchNumber == n ? work.label : "";
    Rewind(store, work);
    return label;
  }
};

struct Place {
  const char* name;
  std::string keys;   // the Add menu's choice (and what it asks)
  bool atTarget;      // the target entry is current when Add begins
  int32_t numberOff;  // the new entry's number: target + this, or...
  bool first, last;   // ... 1, or the count + 1
};

TEST_F(AddCorpus, EachPlaceTakesTheNewEntryThereAndKeepsEveryOtherByte) {
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "no corpus: tests/corpus/fetch found no .bib files";
  Params.autoCapitalize = false;
  Params.checkDuplicate = false;
  Params.addMultiple = false;
  const int title = FieldNumber("title");
  EntryTypes.type[EntryTypeNumber("article")].editFields = {title};
  long added = 0;
  int serial = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const std::string work = UseCopyOf(path);
    store.files.backupDone = true;
    const int32_t count = CountEntries();
    std::vector<int32_t> targets;
    for (int i = 0; i < std::min(count, kTargetsPerFile); ++i)
      targets.push_back(kTargetsPerFile == 1 || count == 1
                            ? 1
                            : 1 + static_cast<int32_t>(static_cast<int64_t>(i) * (count - 1) /
                                                       (kTargetsPerFile - 1)));
    std::vector<std::pair<Place, int32_t>> runs = {
        {{"End of File", "E", false, 0, false, true}, 0},
        {{"First entry", "F", false, 0, true, false}, 0},
        {{"Before Entry?", "B\r", false, 0, true, false}, 0}};
    for (int32_t t : targets) {
      runs.push_back({{"Current", "C", true, 0, false, false}, t});
      runs.push_back({{"After Current", "A", true, 1, false, false}, t});
      runs.push_back({{"Number", "N" + std::to_string(t) + "\r", false, 0, false, false}, t});
    }
    for (auto& [place, target] : runs) {
      if (count == 0 && !place.last) continue;
      SCOPED_TRACE(std::string(place.name) + " " + std::to_string(target));
      const int32_t entries = CountEntries();
      // Every earlier run added one entry in front of or behind the targets.
      if (place.atTarget) {
        bool ok = true;
        GotoEntry(store, e, target, true, "", p, ok);
        ASSERT_EQ(e.matchNumber, target);
      }
      const std::string before =
          LabelOf(place.atTarget ? target + place.numberOff - 1 : target - 1);
      const std::string after = LabelOf(place.first ? 1 : target + place.numberOff);
      const std::string old = ReadWhole(work);
      const std::string label = "kiplexAdded" + std::to_string(++serial);

      keys.clear();
      for (char c : place.keys) keys.push_back(std::string(1, c));
      for (char c : label + "\r") keys.push_back(std::string(1, c));
      keys.insert(keys.end(), {"D", "Z", "\r", "S"});
      Entry clipboard;
      const EntryEditorSetup editor{menus.editorMenu, clipboard, registers, store.macros, false};
      const AddSetup setup{menus.addPositionMenu, 30, editor, reporter};
      ASSERT_EQ(AddEntry(store, e, p, setup), SaveOutcome::kSaved);
      ASSERT_TRUE(keys.empty());
      ++added;

      const int32_t number = place.last ? entries + 1 : place.first ? 1 : target + place.numberOff;
      EXPECT_EQ(e.label, label);
      EXPECT_EQ(e.matchNumber, number);
      EXPECT_EQ(LabelOf(number - 1), place.last ? LabelOf(entries) : place.first ? "" : before);
      if (!place.last) {
        EXPECT_EQ(LabelOf(number + 1), after);
      }
      EXPECT_EQ(CountEntries(), entries + 1);

      // The new entry's text taken out leaves the old file, but for a line
      // end where a line was split (or an empty line behind a kept one).
      std::string now = ReadWhole(work);
      const size_t firstEnd = old.find('\n');
      const std::string lineEnd =
          firstEnd != std::string::npos && firstEnd > 0 && old[firstEnd - 1] == '\r' ? "\r\n"
                                                                                     : "\n";
      const std::string text =
          "@ARTICLE{" + label + "," + lineEnd + "  title = {Z}" + lineEnd + "}" + lineEnd;
      const size_t at = now.find(text);
      ASSERT_NE(at, std::string::npos) << label;
      now.erase(at, text.size());
      // (The line end that ends a last line without one comes before the entry.)
      if (now != old) {
        ASSERT_EQ(now.size(), old.size() + lineEnd.size());
        const size_t end = place.last ? at - lineEnd.size() : at;
        EXPECT_EQ(now.compare(end, lineEnd.size(), lineEnd), 0);
        now.erase(end, lineEnd.size());
        EXPECT_EQ(now, old);
      }
    }
  }
  std::cout << files.size() << " files, " << added << " entries added\n";
}

}  // namespace
}  // namespace kiplex
