// The Dump command: its pull-down menu (Dump current, All, Range, Order
// file, Format of dump, Normal/Sort Mode, Quit) and the dumps it writes.
// Afterwards the current entry is the one of before the command.
#pragma once

#include "bib/entry.h"
#include "bib/pattern.h"
#include "config/menu_formats.h"
#include "dump/dump_settings.h"
#include "store/store_reporter.h"
#include "tui/widgets.h"

namespace kiplex {

class Store;

// The menus the command runs, and the column of its top-menu item.
struct DumpMenus {
  MenuRecord& pullDown;
  MenuRecord& format;
  MenuRecord& mode;
  int column;
  const MenuFormatTable& formats;  // the configuration's dump formats, behind `format`
};

// `reporter` shows a value found unbalanced on its way into the dump file.
void DumpCommand(Store& store, Entry& entry, Pattern& pattern, DumpSettings& settings,
                 const DumpMenus& menus, StoreReporter& reporter);

}  // namespace kiplex
