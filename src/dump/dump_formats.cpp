/*
 * Runs the menus that decide what a dump writes: the fields of each entry, and normal or sort
 * mode. The choices land in DumpSettings, which the dumps read afterwards. A changed field list or
 * mode also clears settings.fileOpen, so the next dump asks before it adds to an existing file.
 */
#include "dump/dump_formats.h"

#include <string>
#include <vector>

#include "bib/fields.h"
#include "config/menu_formats.h"
#include "text/text.h"
#include "tui/pick_list.h"

namespace kiplex {

namespace {

// The widest item plus 4 columns: a widest item of 10 gives 14.
int MenuWidth(const MenuRecord& menu) {
  int width = 0;
  for (int i = 1; i <= menu.count; ++i) width = std::max(width, TextWidth(menu.items[i]));
  return width + 4;
}

void RunMenu(MenuRecord& menu, int row, int col) { RunMenuBox(menu, row, col, MenuWidth(menu)); }

// The field choice list: every known field, the chosen ones marked.
void SpecifyFields(DumpSettings& settings) {
  std::vector<std::string> names;
  PickSelection selection{};
  int count = 0;
  for (int f = 1; f <= Fields.count && f <= kMaxPickItems; ++f) {
    names.push_back(Fields.decl[f].name);
    if (settings.fields.field[f]) selection[count++] = static_cast<uint8_t>(f);
  }
  PickList(names, 3, 15, selection, count, false, false, 1, 0);
  // An empty list keeps the fields chosen before.
  if (count == 0) return;
  FieldSelection chosen;
  for (int i = 0; i < count; ++i) chosen.field[selection[i]] = true;
  // The list has no item for `others`, so a selection that had it set counts as changed even with
  // the same fields marked.
  bool changed = settings.fields.others;
  for (int f = 1; f <= kMaxFields; ++f) changed |= chosen.field[f] != settings.fields.field[f];
  settings.fields = chosen;
  if (changed) settings.fileOpen = false;
}

}  // namespace

void ChooseDumpFormat(DumpSettings& settings, MenuRecord& menu, const MenuFormatTable& formats,
                      int row, int col) {
  menu.selected = settings.formatChoice;
  RunMenu(menu, row, col);
  const int choice = menu.selected;
  const int specified = menu.count - 1;
  if (choice == menu.count) return;  // Quit
  settings.formatChoice = choice;
  if (choice == 1) {
    settings.fields = FieldSelection::All();
  } else if (choice == 2) {
    settings.fields = FieldSelection{};
  } else if (choice == specified) {
    SpecifyFields(settings);
  } else {
    // The configuration's formats lie between item 2 and the field list. With 6 items, 3 and 4
    // take format[1] and format[2], 5 opens the list and 6 quits.
    const MenuFormat& format = formats.format[choice - 2];
    settings.fields = FieldSelection{};
    // Code 0, the entry name, changes nothing written.
    for (int code : format.fields)
      if (code != 0 && code <= kMaxFields) settings.fields.field[code] = true;
  }
}

void ChooseDumpMode(DumpSettings& settings, MenuRecord& menu, int row, int col) {
  // Both labels are rewritten at each call to move the mark, padded to the same width.
  menu.items[1] = settings.sortMode ? "[ ] Normal" : "[X] Normal";
  menu.items[2] = settings.sortMode ? "[X] Sort  " : "[ ] Sort  ";
  menu.selected = settings.sortMode ? 2 : 1;
  RunMenu(menu, row, col);
  const bool sort = menu.selected == 2;
  if (sort != settings.sortMode) settings.fileOpen = false;
  settings.sortMode = sort;
}

}  // namespace kiplex
