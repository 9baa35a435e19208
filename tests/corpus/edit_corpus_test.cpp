// The entry editor over real bibliographies: for up to 20 entries spread
// over each file, the title is changed in the entry editor and the entry
// saved in its place. Every byte outside the entry stays, and every other
// field reads back with its value (whitespace runs aside, as the writer
// wraps values).
#include <iostream>

#include "config/parameters.h"
#include "corpus_fixture.h"
#include "edit/entry_editor.h"
#include "store/aux_file.h"
#include "store/rebuild.h"

namespace kiplex {
namespace {

using namespace corpus;

constexpr int kEntriesPerFile = 20;

// The editor's keys one at a time; any other wait is a box, answered by
// Enter. The save reports to the fixture's reporter, which counts the values
// found unbalanced.
class EditCorpus : public ScreenCorpusTest {
 protected:
  EditCorpus() : ScreenCorpusTest(100000, "the editor does not end") {}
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
    const std::string work = UseCopyOf(path);
    Params.checkDuplicate = false;

    for (int32_t target : SpreadEntries(CountEntries(), kEntriesPerFile)) {
      NextUntil(target);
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
      Entry clipboard;
      ASSERT_TRUE(EntryEditor(copy, false, scroll, false,
                              {menus.editorMenu, clipboard, registers, store.macros, false}))
          << "entry " << target << " " << label;
      ASSERT_TRUE(keys.empty());
      ASSERT_EQ(
          RewriteEntry(store, copy.headerLine, copy, RewriteMode::kReplace, p, label, reporter),
          SaveOutcome::kSaved)
          << label;
      ++edited;

      const std::string now = ReadWhole(work);
      ASSERT_NO_FATAL_FAILURE(ExpectKeptOutside(old, now, LineStart(starts, header),
                                                LineStart(starts, last + 1),
                                                "entry " + std::to_string(target) + " " + label));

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
