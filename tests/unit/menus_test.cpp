// Every menu of the program as the default configuration fills it: the
// letter each item shows highlighted is the key that chooses that item. The
// menus are read from the program's own list of them, so that an item or a
// menu added later is held to the same rule.
#include "core/menus.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "config/config_loader.h"
#include "core/user_reporter.h"
#include "headless_fixture.h"
#include "tui/widgets.h"

namespace kiplex {
namespace {

const std::filesystem::path kSourceDir =
    std::filesystem::path(__FILE__).parent_path() / ".." / "..";

class MenusTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    StartStage stage = StartStage::kBeforeConfiguration;
    Config config;
    LoadConfiguration((kSourceDir / "cfg" / "kiplex.cfg").string(), false, false, TheUserReporter(),
                      stage, config);
    FillMenuTables(menus);
    BuildFormatMenus(menus, config);
  }
  Menus menus;

  // The one character of row `row`, columns from..to, drawn in `attr`; 0
  // when none or several are.
  static char32_t OnlyCellIn(int row, int from, int to, uint8_t attr) {
    char32_t found = 0;
    int count = 0;
    for (int c = from; c <= to; ++c)
      if (GetAttrAt(row, c) == attr) {
        found = GetCharAt(row, c);
        ++count;
      }
    return count == 1 ? found : 0;
  }
};

TEST_F(MenusTest, TheHighlightedLetterOfEveryPullDownItemChoosesIt) {
  constexpr int kTop = 2, kLeft = 2, kWidth = 44;
  for (MenuRecord* original : menus.AllPullDowns()) {
    ASSERT_GT(original->count, 1);
    for (int i = 1; i <= original->count; ++i) {
      MenuRecord menu = *original;
      menu.selected = i == 1 ? 2 : 1;  // the item under test is not the highlighted one
      char32_t letter = 0;
      WhileWaiting(
          [&] { letter = OnlyCellIn(kTop + i, kLeft + 1, kLeft + kWidth - 2, Colour(kMenu3)); });
      std::string key;
      script.push_back([&] {
        key = letter > 0 && letter < 0x80 ? std::string(1, static_cast<char>(letter)) : "\x1b";
        term.PushKeys(key);
      });
      RunMenuBox(menu, kTop, kLeft, kWidth);
      EXPECT_EQ(menu.selected, i) << "\"" << original->items[i] << "\" shows \"" << key
                                  << "\" highlighted";
      EXPECT_TRUE(ScriptDone());
    }
  }
}

TEST_F(MenusTest, TheHighlightedLetterOfEveryBarItemChoosesIt) {
  for (MenuBarRecord* bar : menus.AllMenuBars()) {
    ASSERT_GT(bar->count, 1);
    for (int i = 1; i <= bar->count; ++i) {
      int selected = i == 1 ? 2 : 1;
      bool pending = false;
      const int from = bar->columns[i], to = from + TextWidth(bar->items[i]) - 1;
      char32_t letter = 0;
      WhileWaiting([&] { letter = OnlyCellIn(1, from, to, Colour(kTopMenu3)); });
      std::string key;
      script.push_back([&] {
        key = letter > 0 && letter < 0x80 ? std::string(1, static_cast<char>(letter)) : "\x1b";
        term.PushKeys(key);
      });
      MenuBar(*bar, selected, pending);
      EXPECT_EQ(selected, i) << "\"" << bar->items[i] << "\" shows \"" << key << "\" highlighted";
      EXPECT_TRUE(ScriptDone());
    }
  }
}

}  // namespace
}  // namespace kiplex
