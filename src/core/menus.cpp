/*
 * Fills the records of the two menu bars and of the pull-downs under them. The fixed ones get
 * literal texts, while the pattern and dump format menus are put together from the configuration's
 * format tables, between fixed first and last entries. Every fill starts from an empty record, so
 * filling again replaces the old contents. Items count from 1, and the main loop picks commands
 * and columns by that number, so the order of items matters to the code that acts on them.
 */
#include "core/menus.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "config/config.h"
#include "text/text.h"

namespace kiplex {

namespace {

struct BarItem {
  const char* text;
  int column;
  bool pullDown;
};

// Counts up before storing, so the first item lands in index 1 and index 0 stays unused. The hot
// keys are in item order: character n, from 0, belongs to item n + 1.
void FillBar(MenuBarRecord& bar, std::initializer_list<BarItem> items, const char* hotKeys) {
  bar = MenuBarRecord{};
  for (const BarItem& item : items) {
    ++bar.count;
    bar.items[bar.count] = item.text;
    bar.columns[bar.count] = item.column;
    bar.pullDown[bar.count] = item.pullDown;
  }
  bar.hotKeys = hotKeys;
}

// Every pull-down opens on its first item, highlights the item text and
// takes hot keys.
void FillPullDown(MenuRecord& menu, std::initializer_list<const char*> items, const char* hotKeys) {
  menu = MenuRecord{};
  for (const char* item : items) menu.items[++menu.count] = item;
  menu.selected = 1;
  menu.style = 2;
  menu.hotKeysOn = true;
  menu.hotKeys = hotKeys;
}

struct Item {
  std::string text;
  char key;
};

// Unlike FillPullDown, fits each text to `width` here, since titles from the configuration come in
// different lengths.
void Fill(MenuRecord& menu, const std::vector<Item>& items, int width, int style) {
  menu = MenuRecord{};
  menu.count = static_cast<int>(items.size());
  for (int i = 0; i < menu.count; ++i) {
    menu.items[i + 1] = FitText(items[i].text, width);
    menu.hotKeys += items[i].key;
  }
  menu.selected = 1;
  menu.style = style;
  menu.hotKeysOn = true;
}

}  // namespace

// The pointers lead into this object and own nothing, so they must not outlive it.
std::vector<MenuBarRecord*> Menus::AllMenuBars() { return {&topMenu, &editorMenu}; }

std::vector<MenuRecord*> Menus::AllPullDowns() {
  return {&miscPullDown, &dumpPullDown,    &dumpModeMenu,      &editPullDown,
          &gotoPullDown, &addPositionMenu, &patternFormatMenu, &dumpFormatMenu};
}

// The top bar's order must match the main loop's Command values: " Goto " is item 3, as kGoto is.
void FillMenuTables(Menus& menus) {
  FillBar(menus.topMenu,
          {{" Next ", 2, false},
           {" Back ", 9, false},
           {" Goto ", 16, true},
           {" Edit ", 23, true},
           {" Add ", 30, true},
           {" Dump ", 36, true},
           {" Pattern ", 43, false},
           {" Files ", 53, false},
           {" Misc ", 61, true},
           {" Quit ", 74, false}},
          "NBGEADPFMQ");
  // Set after FillBar, which would clear it with the rest of the record.
  menus.topMenu.findKeys = true;
  FillBar(menus.editorMenu,
          {{" Type ", 2, false},
           {" Name ", 9, false},
           {" Which? ", 16, true},
           {" Fields ", 25, true},
           {" Default ", 34, false},
           {" Clear ", 44, false},
           {" cOpy ", 52, false},
           {" Paste ", 59, false},
           {" Save ", 67, false},
           {" Quit ", 74, false}},
          "TNWFDCOPSQ");
  FillPullDown(menus.miscPullDown,
               {"About        ", "Count entries", "Validate     ", "Options      ", "cHange dir   ",
                "DOS shell    ", "Suspend      ", "Reset        ", "Quit         "},
               "ACVOHDSRQ");
  FillPullDown(menus.dumpPullDown,
               {"Dump current    ", "All             ", "Range           ", "Order file      ",
                "Format of dump  ", "Normal/Sort Mode", "Quit            "},
               "DAROFNQ");
  // The mark stands on Normal, the item selected at first.
  FillPullDown(menus.dumpModeMenu, {"[X] Normal", "[ ] Sort  "}, "NS");
  FillPullDown(menus.editPullDown,
               {"Edit Entry      ", "cOpy            ", "Cut             ", "Paste           ",
                "Replace         ", "Key to clipboard", "open Link       ", "Undo            ",
                "Quit            "},
               "EOCPRKLUQ");
  FillPullDown(menus.gotoPullDown,
               {"Label   ", "Number  ", "Entry?  ", "Overview", "First   ", "Quit    "}, "LNEOFQ");
  FillPullDown(menus.addPositionMenu,
               {"End of File  ", "Current      ", "After Current", "Number       ", "Before Entry?",
                "First entry  ", "Quit         "},
               "ECANBFQ");
}

// Format i becomes item i + 1 of the pattern menu but i + 2 of the dump menu. With 3 formats in
// each table, Quit is item 7 in both.
void BuildFormatMenus(Menus& menus, const Config& config) {
  const MenuFormatTable& patternFormats = config.patternFormats;
  const MenuFormatTable& dumpFormats = config.dumpFormats;
  std::vector<Item> pattern = {{"entry Name", 'N'}};
  for (int i = 1; i <= patternFormats.count; ++i)
    pattern.push_back({patternFormats.format[i].title, patternFormats.format[i].hotKey});
  pattern.insert(pattern.end(),
                 {{"Same as last field", 'S'}, {"Other field(s)", 'O'}, {"Quit", 'Q'}});
  Fill(menus.patternFormatMenu, pattern, 23, 3);

  std::vector<Item> dump = {{"Full entries", 'F'}, {"Labels only", 'O'}};
  for (int i = 1; i <= dumpFormats.count; ++i)
    dump.push_back({dumpFormats.format[i].title, dumpFormats.format[i].hotKey});
  dump.insert(dump.end(), {{"Specified fields", 'S'}, {"Quit", 'Q'}});
  // The widest text sets the width, up to 30 columns: a longest title of 20 gives 20, one of 40
  // gives 30.
  int width = 0;
  for (const Item& item : dump) width = std::max(width, TextWidth(item.text));
  Fill(menus.dumpFormatMenu, dump, std::min(width, 30), 2);
}

}  // namespace kiplex
