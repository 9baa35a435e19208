// The entry editor over real bibliographies: for up to 20 entries spread
// over each file, the title is changed in the entry editor and the entry
// saved in its place. Every byte outside the entry stays, and every other
// field reads back with its value (whitespace runs aside, as the writer
// wraps values).
#include <deque>
#include <iostream>

#include "core/clipboard.h"
#include "core/menus.h"
#include "corpus_fixture.h"
#include "headless_screen.h"
#include "host/clock.h"
#include "host/headless_terminal.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "config/parameters.h"
#include "edit/entry_editor.h"
#include "store/aux_file.h"
#include "store/rebuild.h"
#include "host/clock.h"
#include "host/headless_terminal.h"
#include "headless_screen.h"

namespace kiplex {
namespace {

using namespace corpus;

constexpr int kEntriesPerFile = 20;

std::vector<size_t> LineStarts(const std::string& text) {
  std::vector<size_t> starts = {0, 0};
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
  starts.push_back(text.size());
  return starts;
}

size_t LineStart(const std::vector<size_t>& starts, int32_t line) {
  return static_cast<size_t>(line) < starts.size() ? starts[line] : starts.back();
}

// The editor runs on the headless screen: its keys one at a time; any other
// wait is a box, answered by Enter. The save reports to the fixture's
// reporter, which counts the values found unbalanced.
class EditCorpus : public CorpusTest {
 protected:
  FakeClock clock;
  HeadlessTerminal term{clock};
  std::deque<std::string> keys;
  int boxes = 0;

  void SetUp() override {
    CorpusTest::SetUp();
    FillMenuTables();
    StartHeadlessScreen(term, clock, false);
    term.SetIdleHandler([this](int timeoutMs) {
      if (timeoutMs >= 0) return;
      if (!keys.empty()) {
        term.PushKeys(keys.front());
        keys.pop_front();
        return;
      }
      if (++boxes > 100000) throw std::runtime_error("the editor does not end");
      term.PushKeys("\r");
    });
  }
  void TearDown() override {
    RestoreScreen();
    CorpusTest::TearDown();
  }
  int Boxes() const { return boxes + UnbalancedBoxes(); }
};

TEST_F(EditCorpus, ChangingOneFieldKeepsEveryOtherByteAndField) {
  const std::vector<std::string> files = CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "no corpus: tests/corpus/fetch found no .bib files";
  const int title = FieldNumber("title");
  Params.autoCapitalize = false;
  long edited = 0, skipped = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const std::string work = WriteFile("work.bib", ReadWhole(path));
    Use({work});
    store.auxFileName = dir + "/aux.tmp";
    Params.checkDuplicate = false;

    int32_t count = 0;
    for (bool ok = true; ok;) {
      const int32_t before = e.matchNumber;
      GotoEntry(store, e, before + 1, false, "", p, ok);
      if (!ok || e.matchNumber != before + 1) break;
      count = e.matchNumber;
    }
    Rewind(store, e);
    for (int i = 0; i < std::min(count, kEntriesPerFile); ++i) {
      const int32_t target =
          count <= kEntriesPerFile
              ? i + 1
              : 1 + static_cast<int32_t>(static_cast<int64_t>(i) * (count - 1) / (kEntriesPerFile - 1));
      bool ok = true;
      while (ok && e.matchNumber < target) GotoEntry(store, e, e.matchNumber + 1, true, "", p, ok);
      ASSERT_EQ(e.matchNumber, target);
      const int type = EntryTypeNumber(e.type);
      if (type == 0) {
        ++skipped;
        continue;
      }
      EntryTypes.type[type].editFields = {title};
      const std::string old = ReadWhole(work);
      const std::vector<size_t> starts = LineStarts(old);
      const int32_t header = e.headerLine, last = store.reader.LineCount();
      const std::string label = e.label, oldTitle = e.Value(title);
      Fields_ others = NonEmptyFields(e);
      others.erase(std::remove_if(others.begin(), others.end(),
                                  [](const auto& f) { return f.first == "title"; }),
                   others.end());

      // Default edits the title alone: " Z" at its end, then Save.
      keys = {"D", std::string("\0\x4F", 2), " ", "Z", "\r", "S"};
      const int boxesBefore = Boxes();
      Entry copy = e;
      int scroll = 0;
      ASSERT_TRUE(EntryEditor(copy, false, scroll, false, {EditorMenu, Clipboard, false}))
          << "entry " << target << " " << label;
      ASSERT_TRUE(keys.empty());
      ASSERT_EQ(
          RewriteEntry(store, copy.headerLine, copy, RewriteMode::kReplace, p, label, reporter),
          SaveOutcome::kSaved)
          << label;
      ++edited;

      const std::string now = ReadWhole(work);
      const size_t front = LineStart(starts, header), back = LineStart(starts, last + 1);
      EXPECT_EQ(now.compare(0, front, old, 0, front), 0) << "before entry " << target << " " << label;
      ASSERT_GE(now.size(), old.size() - back);
      EXPECT_EQ(now.compare(now.size() - (old.size() - back), std::string::npos, old, back), 0)
          << "after entry " << target << " " << label;

      e = copy;
      EXPECT_EQ(e.matchNumber, target);
      EXPECT_EQ(e.label, label);
      if (Boxes() != boxesBefore) continue;  // a value was repaired: it cannot read back alike
      Fields_ after = NonEmptyFields(e);
      const auto t = std::find_if(after.begin(), after.end(),
                                  [](const auto& f) { return f.first == "title"; });
      ASSERT_NE(t, after.end()) << label;
      EXPECT_EQ(t->second, Squeeze(oldTitle.empty() ? "Z" : oldTitle + " Z")) << label;
      after.erase(t);
      EXPECT_EQ(after, others) << "entry " << target << " " << label;
    }
  }
  std::cout << files.size() << " files, " << edited << " entries edited, " << skipped
            << " of undeclared types passed, " << Boxes() << " boxes answered\n";
}

}  // namespace
}  // namespace kiplex
