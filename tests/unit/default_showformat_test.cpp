#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bib/pattern.h"
#include "bib/tex_text.h"
#include "config/config_error.h"
#include "config/config_loader.h"
#include "core/user_reporter.h"
#include "fresh_globals.h"
#include "headless_screen.h"
#include "host/clock.h"
#include "host/headless_terminal.h"
#include "store/navigation.h"
#include "store/scanner.h"
#include "store/store.h"
#include "text/text.h"
#include "tui/colours.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "view/renderer.h"

namespace kiplex {
namespace {

const std::filesystem::path kSourceDir =
    std::filesystem::path(__FILE__).parent_path() / ".." / "..";

std::string ScreenRow(int row) {
  std::u32string text;
  for (int col = 1; col <= 80; ++col) text += GetCharAt(row, col);
  return EncodeUtf8(text);
}

// The shipped configuration's ShowFormat drawing every entry of the shipped
// sample bibliography, as a user browsing it would see them.
class ShippedShowFormat : public FreshGlobalsTest {
 protected:
  Store store;
  void SetUp() override {
    StartHeadlessScreen(terminal_, clock_, true);
    // Any wait for a key means an error box: the drawing must show none.
    terminal_.SetIdleHandler([this](int) {
      std::string screen;
      for (int row = 1; row <= 25; ++row) screen += ScreenRow(row) + "\n";
      boxes_.push_back(screen);
      terminal_.PushKeys("\r");
    });
    StartStage stage = StartStage::kBeforeConfiguration;
    Config config;
    LoadConfiguration((kSourceDir / "cfg" / "kiplex.cfg").string(), false, false, TheUserReporter(),
                      stage, config);
    store.files.slot[1].name = (kSourceDir / "examples" / "sample.bib").string();
    store.files.currentName = store.files.slot[1].name;
    DrawBox({2, 1, 24, 80}, PlainBox(Colour(kEntry1)));
  }

  void TearDown() override {
    store.reader.Close();
    RestoreScreen();
  }

  FakeClock clock_;
  HeadlessTerminal terminal_{clock_};
  std::vector<std::string> boxes_;
};

// The text area's row from its first column.
std::string TextRow(int row) {
  std::u32string text;
  for (int col = 2; col <= 79; ++col) text += GetCharAt(row, col);
  return EncodeUtf8(text);
}

// The start of a field's value as the entry window shows it (decoded, as
// the shipped configuration asks).
std::string Start(const Entry& entry, int field, StringMacroTable& macros) {
  const std::string& value = entry.Value(field);
  const std::string shown =
      Params.decodeTex ? ShownValue(value, entry.IsRaw(entry.slotOf[field]), macros) : value;
  return EncodeUtf8(DecodeText(shown).substr(0, 20));
}

// The text row that starts with the text, 0 when none does.
int RowStartingWith(const std::string& text) {
  for (int row = 3; row <= 24; ++row)
    if (TextRow(row).compare(0, text.size(), text) == 0) return row;
  return 0;
}

// Authors (or editors) first, the title highlighted, the year shown, and
// editors named only once.
void CheckLooksRight(const Entry& entry, StringMacroTable& macros) {
  SCOPED_TRACE(entry.label);
  EXPECT_NE(ScreenRow(2).find(entry.label), std::string::npos);
  const int author = FieldNumber("author"), editor = FieldNumber("editor");
  const int who = entry.Has(author) ? author : editor;
  if (entry.Has(who)) {
    EXPECT_EQ(RowStartingWith(Start(entry, who, macros)), 3);
  }
  if (entry.Has(FieldNumber("title"))) {
    const int row = RowStartingWith(Start(entry, FieldNumber("title"), macros));
    ASSERT_GT(row, 0);
    EXPECT_EQ(GetAttrAt(row, 2), Colour(kEntry2));
  }
  if (entry.Has(FieldNumber("year"))) {
    bool shown = false;
    for (int row = 3; row <= 24; ++row)
      shown = shown || TextRow(row).find(entry.Value(FieldNumber("year"))) != std::string::npos;
    EXPECT_TRUE(shown);
  }
  if (entry.Has(editor) && entry.Has(author)) {
    int named = 0;
    for (int row = 3; row <= 24; ++row)
      named += TextRow(row).find(Start(entry, editor, macros)) != std::string::npos;
    EXPECT_EQ(named, 1);
  }
}

TEST_F(ShippedShowFormat, DrawsEverySampleEntryWithoutErrorBoxes) {
  Entry entry;
  Pattern pattern;
  Rewind(store, entry);
  int drawn = 0;
  for (int32_t n = 1;; ++n) {
    bool ok = true;
    GotoEntry(store, entry, n, true, "", pattern, ok);
    if (!ok || entry.matchNumber != n) break;
    // Every sample entry fits the window but one, which is there to be scrolled.
    const int lines = Draw(entry, store.macros, 0, false, false, BibFileLabel(store.files));
    if (entry.label == "garcia2021sparse") EXPECT_GT(lines, 22);
    else EXPECT_LE(lines, 22) << entry.label;
    ++drawn;
    CheckLooksRight(entry, store.macros);
  }
  EXPECT_GT(drawn, 20);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

}  // namespace
}  // namespace kiplex
